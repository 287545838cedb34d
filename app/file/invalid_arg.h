// Thrown for an argument that contradicts itself (a bad file mode).
#pragma once

struct InvalidArg {};
