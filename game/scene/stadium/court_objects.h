// The court's dressing: the lines, the net with its shake and its invisible
// collision copy, the chairs and the animated officials (line judges with
// their poses, seated judges, the net judge, the umpire and two ball kids),
// picked from one of the officials layouts. The match drives the officials;
// the people play their key frames at 5 a second and turn their heads to the
// ball.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/matrix.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/stadium/render_helpers.h"

class DataPathSource;
struct Frame;
struct World;

// The kind id by which the play mode takes a ball contact for a net contact.
inline constexpr std::int32_t kNetCollisionKind = 1000;
// The user id of a person's head atomic.
inline constexpr std::int32_t kPersonHeadId = std::int32_t(0xFFFF0064u);
inline constexpr int kOfficialsLayoutCount = 12;
inline constexpr int kNetOnlyLayout = 100;

// A lines model in one flat colour, outlined in the venue's edge colour,
// met by no ball: the court dressing's lines and the training courts' lines
// props.
void DressCourtLines(const AtomicGroupHandle& lines, const RGBA& edgeColour);

// One animated person read from the "npc" folder.
class CourtPerson {
 public:
  // A missing file leaves the slot empty and still gives 0; a texture name
  // replaces the model's own textures. -1 without a name.
  int load(World* world, DataPathSource& source, const char* name, const char* texture);
  // A clone of the other person's model, upright in the world; -1 when the
  // other is empty.
  int share(World* world, const CourtPerson& other);
  void release();
  bool isEmpty() const { return !holder_.model.isValid(); }
  AtomicGroup* group() const { return holder_.model.group(); }

  // Turned about y, then moved there.
  void place(float yawDegrees, const Vec3& position) const;
  void setVisible(bool shown) const;
  bool isVisible() const;
  void bindHead();
  Frame* headFrame() const { return headFrame_; }
  void turnHead(const Vec3& ball, float dt);
  void setLookTarget(const Vec3& target) { lookTarget_ = target; }
  void setLastBallPoint(const Vec3& point) { lastBall_ = point; }

  // Back to frame 0 and measured: the largest morph-target count.
  void restartAnimation();
  void measureAnimation();
  float animationTime() const { return time_; }
  float animationLength() const { return length_; }
  // Forward or back by frames; true while the end (or the start) is not reached.
  bool stepForward(float frames);
  bool stepBack(float frames);

 private:
  void showTime() const;

  ModelHolder holder_;
  Frame* headFrame_ = nullptr;
  Vec3 headPosition_{};
  Matrix parentInverse_{};
  Matrix headRest_{};
  float blend_ = 0;
  Vec3 lastBall_{};
  Vec3 lookTarget_{};
  float time_ = 0;
  float length_ = 1;
};

// The net: two complete nets whose key frames play the shake, model b shown
// after a hit from +z, model a otherwise.
class CourtNet {
 public:
  // Reads name_a and name_b; -1 (and nothing held) when either fails.
  int load(World* world, DataPathSource& source, const char* name);
  void release();
  bool isLoaded() const { return a_.model.isValid(); }
  void place(float yawDegrees, const Vec3& position) const;
  void update(float dt);
  // contact: where the ball met the net (centimetres).
  void hit(const Vec3& contact, float rate);
  void reset();

  bool isRunning() const { return running_ != 0; }
  float time() const { return time_; }
  float length() const { return length_; }
  AtomicGroup* modelA() const { return a_.model.group(); }
  AtomicGroup* modelB() const { return b_.model.group(); }

 private:
  void showTime(float time) const;

  ModelHolder a_;
  ModelHolder b_;
  float time_ = 0;
  float rate_ = 1;
  float length_ = 1;
  std::int32_t running_ = 0;
};

class CourtObjects {
 public:
  static constexpr int kLineJudges = 6;
  static constexpr int kPoses = 5;
  static constexpr int kChairs = 5;
  static constexpr int kSeatedJudges = 4;
  static constexpr int kBallKids = 2;
  static constexpr float kReactionTime = 4.0f;

  CourtObjects() = default;
  CourtObjects(const CourtObjects&) = delete;
  CourtObjects& operator=(const CourtObjects&) = delete;
  ~CourtObjects() { unload(); }

  // Layout 0..11 loads that row (single parts that fail stay empty), 100 only
  // the net; 0, or -1 for any other layout with nothing loaded.
  int load(World* world, DataPathSource& source, int layout, bool doubles);
  // Every file a layout (0..11 and the net-only one) may read, as data paths.
  static void AppendFileNames(std::vector<std::string>& out);
  // playfield: maximum x, y, z then minimum x, y, z.
  void placeParts(const float* playfield, bool wide, const RGBA& edgeColour);
  void unload();
  void update(float dt);

  void resetForPoint();
  void setLookTarget(const Vec3& point);
  void setBallPosition(const Vec3& point) { ball_ = point; }
  // The serve call: lean = doubles, a = the server's end flag is 0, b = the
  // server's half flag is 0.
  void startCall(bool lean, bool a, bool b);
  void endCall();
  void setJudgesReact(bool react) { judgesReact_ = react ? 1 : 0; }
  bool isLoaded() const { return loaded_ != 0; }
  bool isNetOnly() const { return netOnly_ != 0; }

  // -1 for a judge outside 0..5 or a pose outside 0..4.
  int setJudgePose(int judge, int pose);
  void startJudgeCall(int judge, bool returnAtEnd);
  void stopJudgeCall(int judge);

  int callJudge() const { return callJudge_; }
  int judgePose(int judge) const { return judge >= 0 && judge < kLineJudges ? judges_[judge].pose : -1; }
  bool judgeAnimating(int judge) const { return judge >= 0 && judge < kLineJudges && judges_[judge].animating != 0; }
  float reactionTimer() const { return reactionTimer_; }
  bool netJudgeAnimating() const { return netJudgeAnimating_ != 0; }

  CourtNet& net() { return net_; }
  const ModelHolder& netCollision() const { return netCollision_; }
  const ModelHolder& lines() const { return lines_; }
  const ModelHolder& chair(int i) const { return chairs_[i]; }
  const ModelHolder& umpireChair() const { return umpireChair_; }
  const CourtPerson& linePose(int judge, int pose) const { return poses_[judge * kPoses + pose]; }
  const CourtPerson& seated(int i) const { return seated_[i]; }
  const CourtPerson& netJudge() const { return netJudge_; }
  const CourtPerson& umpire() const { return umpire_; }
  const CourtPerson& ballKid(int i) const { return kids_[i]; }

 private:
  struct JudgeState {
    std::int32_t pose = 0;
    std::uint8_t animating = 0, forward = 0, returnAtEnd = 0;
  };

  int loadPart(ModelHolder& holder, World* world, DataPathSource& source, const char* name);
  void loadLayout(World* world, DataPathSource& source, int layout, bool doubles);
  void shareParts(World* world);
  void turnHeads(float dt);
  void updateJudges(float dt);
  CourtPerson& pose(int judge, int p) { return poses_[judge * kPoses + p]; }
  template <typename F>
  void forEachHeadPerson(F f);

  std::int32_t callJudge_ = 0;
  std::int32_t callEnded_ = 0;
  JudgeState judges_[kLineJudges];
  float reactionTimer_ = -1;
  std::int32_t judgesReact_ = 1;
  std::int32_t idleJudge_ = -1;
  float idleCallTime_ = -1;
  float idleInterval_ = -1;
  std::uint8_t netJudgeAnimating_ = 0, netJudgeForward_ = 0;
  Vec3 ball_{};
  std::int32_t netOnly_ = 0;
  std::int32_t loaded_ = 0;
  ModelHolder lines_;
  EdgeOutline linesOutline_;
  ModelHolder chairs_[kChairs];
  ModelHolder umpireChair_;
  ModelHolder netCollision_;
  CourtNet net_;
  CourtPerson kids_[kBallKids];
  CourtPerson poses_[kLineJudges * kPoses];
  CourtPerson seated_[kSeatedJudges];
  CourtPerson netJudge_;
  CourtPerson umpire_;
};
