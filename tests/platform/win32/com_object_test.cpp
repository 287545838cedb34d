/*
 * Checks the reference counting and interface lookup of platform::ComObject through two small
 * classes, Whole and the Part it owns. Each Whole raises a caller's counter when built and lowers
 * it when destroyed, so the tests can see when an object dies without touching it. Part hands its
 * owner to the base class, and its counts then act on that owner.
 */
#include "platform/win32/com_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

inline constexpr GUID IID_ITestA = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID IID_ITestB = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr GUID IID_ITestPart = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 3}};

struct ITestA : IUnknown {
  virtual int a() = 0;
};
struct ITestB : IUnknown {
  virtual int b() = 0;
};
struct ITestPart : IUnknown {
  virtual int part() = 0;
};

// Declared ahead because Whole holds a unique_ptr to it; Whole's constructor and destructor are
// defined below Part, where the type is complete and can be created and deleted.
class Part;

// Two interfaces, the second offered only when asked for at construction, and
// one part living inside the object.
class Whole final : public platform::ComObject<Whole, ITestA, ITestB> {
 public:
  Whole(bool offersB, int* alive);
  ~Whole() override;
  static std::span<const Row> Interfaces() {
    static constexpr Row kRows[] = {
        Offer<ITestA>(IID_IUnknown),
        Offer<ITestA>(IID_ITestA),
        Offer<ITestB>(IID_ITestB, [](const Whole* w) { return w->offersB_; }),
    };
    return kRows;
  }
  int a() override { return 1; }
  int b() override { return 2; }
  ITestPart* part();

 private:
  bool offersB_;
  int* alive_;
  std::unique_ptr<Part> part_;
};

class Part final : public platform::ComObject<Part, ITestPart> {
 public:
  explicit Part(Whole* owner) : ComObject(owner) {}
  static std::span<const Row> Interfaces() {
    static constexpr Row kRows[] = {Offer<ITestPart>(IID_IUnknown), Offer<ITestPart>(IID_ITestPart)};
    return kRows;
  }
  int part() override { return 3; }
};

Whole::Whole(bool offersB, int* alive) : offersB_(offersB), alive_(alive), part_(std::make_unique<Part>(this)) {
  ++*alive_;
}
Whole::~Whole() { --*alive_; }
ITestPart* Whole::part() { return part_.get(); }

TEST(ComObject, TheInterfaceTableAnswersEachRowItsOwnPointerAndOneIdentity) {
  int alive = 0;
  auto* w = new Whole(true, &alive);
  void* p = nullptr;
  EXPECT_EQ(w->QueryInterface(IID_ITestA, nullptr), E_POINTER);
  ASSERT_EQ(w->QueryInterface(IID_ITestB, &p), S_OK);
  auto* b = static_cast<ITestB*>(p);
  EXPECT_EQ(b->b(), 2);
  IUnknown* viaA = nullptr;
  IUnknown* viaB = nullptr;
  ASSERT_EQ(w->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaA)), S_OK);
  ASSERT_EQ(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaB)), S_OK);
  EXPECT_EQ(viaA, viaB);
  EXPECT_EQ(static_cast<void*>(viaA), static_cast<void*>(static_cast<ITestA*>(w)));
  // Starts non-null so that the check below proves a failed lookup clears the output pointer.
  p = &alive;
  EXPECT_EQ(w->QueryInterface(IID_ITestPart, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  // Four references stand here, one from new and three from the successful QueryInterface calls
  // (b, viaA, viaB), so this release leaves 3; the failed lookups added none.
  EXPECT_EQ(w->Release(), 3u);
  viaA->Release();
  viaB->Release();
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(alive, 0);

  auto* without = new Whole(false, &alive);
  EXPECT_EQ(without->QueryInterface(IID_ITestB, &p), E_NOINTERFACE);
  EXPECT_EQ(without->Release(), 0u);
  EXPECT_EQ(alive, 0);
}

TEST(ComObject, AnObjectLivesWhileEitherCountHoldsAndAReleasePastZeroIsRefused) {
  int alive = 0;
  auto* w = new Whole(false, &alive);
  w->internalAddRef();
  EXPECT_EQ(w->Release(), 0u);  // the application's count, while the layer still holds it
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(w->Release(), 0u);  // refused: no count goes below zero
  EXPECT_EQ(w->publicRefs(), 0u);
  // The internal count alone keeps the object alive here, so the public count can climb from 0
  // back to 1.
  EXPECT_EQ(w->AddRef(), 1u);
  // Drops the internal count to zero, yet the object stays because the public count is 1.
  w->internalRelease();
  w->internalRelease();  // refused likewise
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(w->Release(), 0u);
  EXPECT_EQ(alive, 0);

  auto* held = new Whole(false, &alive);
  // Turns the reference from new into an internal one: the public count reads 0, and a single
  // internalRelease destroys the object.
  held->makeInternallyOwned();
  EXPECT_EQ(held->publicRefs(), 0u);
  held->internalRelease();
  EXPECT_EQ(alive, 0);
}

TEST(ComObject, APartCountsWithItsOwnerAndMayEndIt) {
  int alive = 0;
  auto* w = new Whole(false, &alive);
  ITestPart* part = w->part();
  EXPECT_EQ(part->AddRef(), 2u);
  EXPECT_EQ(w->publicRefs(), 2u);
  EXPECT_EQ(w->Release(), 1u);
  ITestPart* again = nullptr;
  ASSERT_EQ(part->QueryInterface(IID_ITestPart, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, part);
  EXPECT_EQ(w->publicRefs(), 2u);
  again->Release();
  EXPECT_EQ(part->Release(), 0u);  // the owner's last reference, through its part
  EXPECT_EQ(alive, 0);
}

}  // namespace
