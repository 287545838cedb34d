// The court dressing of the sample venues: the models of "accessor\" (court
// lines, chairs, umpire chairs, nets with their shake, the nets' collision
// boxes and the props) and of "npc\" (ball kids, umpires and judges, whose
// key frames play their gestures and whose heads sit on frames of their
// own), their pictures, the court surface pictures of every court type, the
// crowd's clapping frames and the skid marks. All models are written z up,
// as the stadium turns them upright when it loads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

// A prop marker of a venue's ".spw" model, in the game's axes (centimetres,
// y up), turned by yaw degrees about y. Its box's size sets the marker's
// radius, which a marker with the random bit (id bit 0) spreads its prop by.
struct PropMarker {
  std::int32_t id;
  chunkwriter::Vec3f at;
  float yaw = 0;
  float size = 40;
};
// Needs a started engine with the game's extensions (the user ids).
chunkwriter::AtomicGroupRecord MarkerModel(const std::vector<PropMarker>& markers);

// One seat of the crowd, in the game's axes: its corners seen from the
// front (top left, top right, bottom right, bottom left), the way it faces
// and its baked light.
struct SeatQuad {
  chunkwriter::Vec3f corners[4];
  chunkwriter::Vec3f facing;
  chunkwriter::Colour light = {255, 255, 255, 255};
};
// One atomic per stand, every seat a quad of its own four vertices whose
// picture spans a third of the clapping frame; needs the game's extensions
// (the quad lists).
chunkwriter::AtomicGroupRecord CrowdModel(const std::vector<std::vector<SeatQuad>>& stands);

// The court's eight surface parts ("court01".."court08"), from the
// centimetre measures of the court and its run-off; the four quarters of the
// court, the run-off behind each baseline and along each side. Needs the
// game's extensions (the material names).
struct CourtMeasures {
  float halfLength, halfWidth, runX, runZ;
};
chunkwriter::AtomicGroupRecord CourtSurfaceModel(const CourtMeasures& court, chunkwriter::Colour light);

// The lines of a doubles court, z up, in white prelight.
chunkwriter::AtomicGroupRecord CourtLinesModel();
// A person of the "npc" folder by its name, and a net of "accessor" by its
// name ("net04_a"); empty for names that are none.
chunkwriter::AtomicGroupRecord PersonModel(const std::string& name);
chunkwriter::AtomicGroupRecord NetModel(const std::string& name);

// Every model of the dressing with its data path ("npc\\mg01l.dff"); needs
// the game's extensions (the heads' user ids).
struct DressingModel {
  std::string path;
  chunkwriter::AtomicGroupRecord model;
};
std::vector<DressingModel> CourtDressingModels();

// Every model and picture named above, into the pack; needs a started
// engine with the game's extensions.
bool AddCourtDressing(PackFiles& files);

}  // namespace makedata
