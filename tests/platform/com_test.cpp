/*
 * Exercises a COM layer where a creator function registered for a CLSID through
 * CoRegisterClassCreator makes the objects that CoCreateInstance returns, and each thread must
 * call CoInitializeEx first. Counted keeps a static count of live instances, so every test can
 * check that each object it got was released. The ComTest fixture initialises COM before each
 * test; its TearDown uninitialises, unregisters both classes and expects the count back at zero.
 * The failure cases check the HRESULT of each error path and that the out pointer is left null.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

// kClassA and kClassB differ only in the last byte of Data4, so telling them apart needs every
// byte of the identifier compared.
constexpr CLSID kClassA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kClassB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr IID kIidOther = {0xABCDEF01, 0x2345, 0x6789, {9, 9, 9, 9, 9, 9, 9, 9}};

// A minimal object that knows only IUnknown and counts the live instances.
class Counted final : public IUnknown {
 public:
  // Shared by all tests and never reset, so an object leaked by one test shows up in that test's
  // TearDown check.
  static int live;
  explicit Counted(int tag) : tag_(tag) { ++live; }
  int tag() const { return tag_; }

  // Only IUnknown is offered; success adds a reference the caller must release, and any other IID
  // nulls the out pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!(iid == IID_IUnknown)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The object deletes itself when the count reaches zero; the destructor is private so this is
  // the only way it dies.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~Counted() { --live; }
  int tag_;
  // Starts at 1 for the reference held by whoever called new.
  ULONG references_ = 1;
};
int Counted::live = 0;

template <int Tag>
HRESULT CreateCounted(REFIID iid, void** object) {
  // The count goes 1 after new, 2 after a successful QueryInterface, 1 after Release, so the
  // caller owns the only reference; on E_NOINTERFACE it goes 1 to 0 and the object is deleted, so
  // a failed query leaks nothing.
  auto* instance = new Counted(Tag);
  const HRESULT result = instance->QueryInterface(iid, object);
  instance->Release();
  return result;
}

// A creator that fails but leaves garbage behind, as a careless one might.
HRESULT CreateFailing(REFIID, void** object) {
  *object = reinterpret_cast<void*>(std::uintptr_t{0x1234});
  // The out pointer is left non-null, so the "creator fails" case checks that CoCreateInstance
  // itself clears it.
  return E_OUTOFMEMORY;
}

// Keeps COM initialised on the test's thread and the classes unregistered
// afterwards, whatever the test did.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override {
    // Unregistering here runs even when an assertion ended the test early, so no creator outlives
    // its test.
    CoUninitialize();
    CoRegisterClassCreator(kClassA, nullptr);
    CoRegisterClassCreator(kClassB, nullptr);
    EXPECT_EQ(Counted::live, 0);
  }
};

TEST_F(ComTest, CreatesRegisteredClassesAndTellsThemApart) {
  EXPECT_EQ(CoRegisterClassCreator(kClassA, CreateCounted<1>), nullptr);
  EXPECT_EQ(CoRegisterClassCreator(kClassB, CreateCounted<2>), nullptr);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &a), S_OK);
  ASSERT_EQ(CoCreateInstance(kClassB, nullptr, CLSCTX_ALL, IID_IUnknown, &b), S_OK);
  EXPECT_EQ(static_cast<Counted*>(static_cast<IUnknown*>(a))->tag(), 1);
  EXPECT_EQ(static_cast<Counted*>(static_cast<IUnknown*>(b))->tag(), 2);
  EXPECT_EQ(Counted::live, 2);
  static_cast<IUnknown*>(a)->Release();
  static_cast<IUnknown*>(b)->Release();
}

TEST_F(ComTest, FailuresLeaveTheResultNull) {
  CoRegisterClassCreator(kClassA, CreateCounted<1>);
  CoRegisterClassCreator(kClassB, CreateFailing);
  Counted* outer = nullptr;
  ASSERT_EQ(CreateCounted<3>(IID_IUnknown, reinterpret_cast<void**>(&outer)), S_OK);

  struct Case {
    const char* name;
    const CLSID& clsid;
    IUnknown* outer;
    const IID& iid;
    HRESULT expected;
  };
  const CLSID unknown_class = {0x99, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  const Case cases[] = {
      {"unregistered", unknown_class, nullptr, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"aggregation", kClassA, outer, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"interface not offered", kClassA, nullptr, kIidOther, E_NOINTERFACE},
      {"creator fails", kClassB, nullptr, IID_IUnknown, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pointing the out value at itself means a null afterwards proves the call wrote it.
    void* object = &object;  // anything but null
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, CLSCTX_ALL, c.iid, &object), c.expected);
    EXPECT_EQ(object, nullptr);
  }
  // A null out pointer is refused with E_POINTER before anything is created.
  EXPECT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  outer->Release();
}

TEST_F(ComTest, RegistrationReturnsThePreviousCreatorAndNullUnregisters) {
  EXPECT_EQ(CoRegisterClassCreator(kClassA, CreateCounted<1>), nullptr);
  // Registering over an existing creator returns the one it replaces, which lets a scope put it
  // back later.
  EXPECT_EQ(CoRegisterClassCreator(kClassA, CreateCounted<2>), &CreateCounted<1>);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
  EXPECT_EQ(static_cast<Counted*>(static_cast<IUnknown*>(object))->tag(), 2);
  static_cast<IUnknown*>(object)->Release();

  // Putting the earlier creator back, as a test double's scope does.
  EXPECT_EQ(CoRegisterClassCreator(kClassA, CreateCounted<1>), &CreateCounted<2>);
  EXPECT_EQ(CoRegisterClassCreator(kClassA, nullptr), &CreateCounted<1>);
  EXPECT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRegisterClassCreator(kClassA, nullptr), nullptr);

  // Freed slots are reused: many register and unregister cycles never fill
  // the table.
  for (int i = 0; i < 100; ++i) {
    // Each pass uses a new CLSID, so 100 registrations stay below the table's size only if
    // unregistered slots are reused.
    const CLSID clsid = {static_cast<std::uint32_t>(0x5000 + i), 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(CoRegisterClassCreator(clsid, CreateCounted<4>), nullptr);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK) << i;
    static_cast<IUnknown*>(object)->Release();
    ASSERT_EQ(CoRegisterClassCreator(clsid, nullptr), &CreateCounted<4>);
  }
}

TEST(Com, InitialisationIsCountedPerThread) {
  CoRegisterClassCreator(kClassA, CreateCounted<1>);
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // The second call returns S_FALSE yet raises the count to 2, so two CoUninitialize calls are
  // needed before creation fails again.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);

  // Another thread has its own state.
  std::thread([] {
    void* other = nullptr;
    EXPECT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &other),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();

  CoUninitialize();  // the S_FALSE call
  ASSERT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);

  // With the count already at 0 this call does nothing; the S_OK on the next CoInitializeEx shows
  // the count did not drop to -1.
  CoUninitialize();  // unbalanced: nothing to undo, and no harm
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // the count did not go below 0
  CoUninitialize();
  CoRegisterClassCreator(kClassA, nullptr);
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
