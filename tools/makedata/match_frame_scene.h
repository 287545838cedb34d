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
  // What a frame draws, for the benchmark's cost of each.
  enum Part : unsigned {
    kVenue = 1,    // sky, world, stands, its baked shadows, flares, fog and spot
    kPlayers = 2,  // the four players, their rackets and the ball
    kShadows = 4,  // the players' projected shadows with their textures, the blobs
    kEffects = 8,  // after-image, splash, trail, footprints, marks and dust
    kAll = 15,
  };
  // The shadow textures, before the camera begins (with kShadows).
  void renderShadowTextures(unsigned parts = kAll);
  // Inside the camera's update: the whole frame, or only what the venue
  // itself draws.
  void render(bool whole) { render(whole ? unsigned(kAll) : unsigned(kVenue)); }
  void render(unsigned parts);

 private:
  struct Parts;
  Parts* parts_;
};

}  // namespace makedata
