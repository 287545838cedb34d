// The fixed simulation step: 0.02 s once SetFiftyHertz has run, else 1/60 s.
#pragma once

int SetFiftyHertz();
float FrameStep();
