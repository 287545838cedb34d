// A whole match frame over the mounted pack ("data\..."): a full-house floodlit
// venue on clay at night with its two shadow sources, four dressed players in a rally
// with their projected shadows, the ball with its blob and trail, and the
// court effects of the rally. Drawn in the order the match state draws.
// Shared by the picture and the stadium-frame benchmark.
#pragma once

struct Camera;
struct World;

namespace makedata {

class MatchFrameScene {
 public:
  MatchFrameScene();
  ~MatchFrameScene();
  MatchFrameScene(const MatchFrameScene&) = delete;
  MatchFrameScene& operator=(const MatchFrameScene&) = delete;

  // The venue, players, ball and effects, with `camera` moved into the
  // venue's world (and back by `release`). False when any is missing.
  bool build(Camera* camera, const char* venue = "stad08");
  void release();
  World* world() const;

  // One fixed step of the venue, the four players and the effects.
  void update(float dt);
  // What a frame draws, each part on its own so that the benchmark can tell
  // what each one costs.
  enum Part : unsigned {
    kSky = 1u << 0,           // the dome
    kStands = 1u << 1,        // the venue's own model: stands, roofs, boards
    kCrowd = 1u << 2,         // the spectators
    kDressing = 1u << 3,      // lines, net, chairs, officials, props, the court model
    kFlares = 1u << 4,        // the floodlights' flares
    kFogSpot = 1u << 5,       // the fog and the spot sprite
    kVenueShadows = 1u << 6,  // the venue's baked prop and net shadows
    kPlayers = 1u << 7,       // the four players, their rackets and the ball
    kCasters = 1u << 8,       // the players' shadow textures and their blur
    kProjection = 1u << 9,    // the players' shadows laid on the court
    kBlobs = 1u << 10,        // the blob shadows
    kEffects = 1u << 11,      // after-image, splash, trail, footprints, marks and dust
    kVenue = kSky | kStands | kCrowd | kDressing | kFlares | kFogSpot | kVenueShadows,
    kShadows = kCasters | kProjection | kBlobs,
    kAll = (1u << 12) - 1,
  };
  // The shadow textures, before the camera begins (with kShadows); with two
  // sources, half of them each frame, as the match renders them, or every
  // one of them for a picture of a single frame.
  void renderShadowTextures(unsigned parts = kAll, bool everyCaster = false);
  // Inside the camera's update: the whole frame, or only what the venue
  // itself draws. Parts left out are hidden for this frame only.
  void render(bool whole) { render(whole ? unsigned(kAll) : unsigned(kVenue)); }
  void render(unsigned parts);

 private:
  struct Parts;
  Parts* parts_;
};

}  // namespace makedata
