// The start request: one pending start at most, the last post's training
// flag, and the code kept through the posters' -1.
#include <gtest/gtest.h>

#include "frontend/start_request.h"

// Merges two posts into one request: the posts leave a single pending start, take() consumes it,
// and the code and training fields stay readable afterwards.
TEST(StartRequest, TwoPostsStartOneMatchAndTheSecondsTrainingFlagWins) {
  struct Case {
    const char* what;
    bool firstTraining, secondTraining;
    std::uint8_t training;
  };
  for (const Case& c : {Case{"match after training", true, false, 0}, Case{"training after match", false, true, 1},
                        Case{"two trainings", true, true, 1}}) {
    StartRequest r;
    r.post(-1);
    if (c.firstTraining) r.training = 1;
    r.post(-1);
    // Set after the post because post() clears the flag: in the first case 1 falls back to 0.
    if (c.secondTraining) r.training = 1;
    EXPECT_TRUE(r.take()) << c.what;
    EXPECT_FALSE(r.take()) << c.what << ": one start for two posts";
    EXPECT_EQ(r.training, c.training) << c.what << ": the training flag outlives the poll";
  }
}

TEST(StartRequest, CodeMinusOneKeepsThePreviousCode) {
  StartRequest r;
  r.post(7);
  EXPECT_EQ(r.code, 7);
  // -1 raises a start without touching the code, while the 0 posted next is a real code and
  // replaces 7.
  r.post(-1);
  EXPECT_EQ(r.code, 7);
  r.post(0);
  EXPECT_EQ(r.code, 0);
  r.reset();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.training, 0);
  EXPECT_EQ(startRequest.start, 0) << "nothing pending at start";
}
