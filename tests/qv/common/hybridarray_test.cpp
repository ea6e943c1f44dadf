#include "qv/common/hybridarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qv/common/logger.h"
#include "qv/common/nonrotfilebackend.h"
#include "qv/common/qvtesting.h"

using namespace qv::common;

namespace {

// Counts every construction, assignment and destruction of a complex element.
struct Counted {
    static inline int constructions = 0;
    static inline int destructions = 0;
    static inline int assignments = 0;

    Counted() { ++constructions; }
    Counted(int v) : value(v) { ++constructions; }
    Counted(const Counted& other) : value(other.value) { ++constructions; }
    Counted& operator=(const Counted& other)
    {
        ++assignments;
        value = other.value;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        ++assignments;
        value = other.value;
        return *this;
    }
    ~Counted() { ++destructions; }
    bool operator==(const Counted& other) const { return value == other.value; }

    int value = -1;

    static void ResetCounts() { constructions = destructions = assignments = 0; }
};

int ValueOf(int v)
{
    return v;
}
int ValueOf(const Counted& c)
{
    return c.value;
}

// The model: the elements in use and the capacity the growth rules give.
struct Model {
    std::vector<int> items;
    int capacity;
    int heapSlotsMade = 0;  // slots of heap blocks made (ComplexItem constructs each)

    void Grow(int64_t wanted)
    {
        if (capacity >= wanted)
            return;
        capacity = static_cast<int>(wanted < 2 ? 2 : wanted);
        heapSlotsMade += capacity;
    }
    void GrowForOne()
    {
        if (static_cast<int>(items.size()) == capacity)
            Grow(capacity == 0 ? 2 : 2 * int64_t(capacity));
    }
};

template <typename A, int N, bool Complex>
struct Config {
    using Array = A;
    static constexpr int kInline = N;
    static constexpr bool kComplex = Complex;
};

using Configs = ::testing::Types<Config<HybridArray<int, 0>, 0, false>, Config<HybridArray<int, 9>, 9, false>,
                                 Config<SafeHybridArray<int, 3, DefaultComparator, FastItem>, 3, false>,
                                 Config<SafeHybridArray<Counted, 0, DefaultComparator, ComplexItem>, 0, true>,
                                 Config<SafeHybridArray<Counted, 9, DefaultComparator, ComplexItem>, 9, true>>;

template <typename C>
class ArrayModelTest : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayModelTest, Configs);

// Random operations against a std::vector model: order, count and capacity after every
// step; under ComplexItem every constructed slot is destroyed exactly once.
TYPED_TEST(ArrayModelTest, MatchesTheModel)
{
    using Array = typename TypeParam::Array;
    using Item = std::remove_reference_t<decltype(std::declval<Array&>()[0])>;
    Counted::ResetCounts();
    Model model{{}, TypeParam::kInline};
    std::mt19937 random(1234);
    {
        Array array;
        IArray<Item>& face = array;  // every operation but the extras goes through the interface
        for (int step = 0; step < 4000; ++step) {
            int count = static_cast<int>(model.items.size());
            int value = static_cast<int>(random() % 50);
            int index = count ? static_cast<int>(random() % count) : 0;
            std::string what;
            switch (random() % 14) {
            case 0:
            case 1:
                what = "Add";
                model.GrowForOne();
                EXPECT_EQ(face.Add(Item(value)), count);
                model.items.push_back(value);
                break;
            case 2: {
                what = "AddUnique";
                bool present = std::find(model.items.begin(), model.items.end(), value) != model.items.end();
                int got = face.AddUnique(Item(value));
                if (present) {
                    EXPECT_EQ(got, -1);
                } else {
                    model.GrowForOne();
                    EXPECT_EQ(got, count);
                    model.items.push_back(value);
                }
                break;
            }
            case 3: {
                what = "AddN";
                int n = static_cast<int>(random() % 12);
                std::vector<Item> block;
                for (int i = 0; i < n; ++i)
                    block.push_back(Item(value + i));
                face.AddN(block.data(), n);
                if (count + n > model.capacity && n > 0)
                    model.Grow(std::max<int64_t>(2 * int64_t(model.capacity), count + n));
                for (int i = 0; i < n; ++i)
                    model.items.push_back(value + i);
                break;
            }
            case 4:
                what = "RemoveAtIndex";
                if (count) {
                    face.RemoveAtIndex(index);
                    model.items.erase(model.items.begin() + index);
                }
                break;
            case 5: {
                what = "RemoveItem";
                face.RemoveItem(Item(value));
                auto it = std::find(model.items.begin(), model.items.end(), value);
                if (it != model.items.end())
                    model.items.erase(it);
                break;
            }
            case 6: {
                what = "RemoveCyclicItem";
                face.RemoveCyclicItem(Item(value));
                auto it = std::find(model.items.begin(), model.items.end(), value);
                if (it != model.items.end()) {
                    *it = model.items.back();
                    model.items.pop_back();
                }
                break;
            }
            case 7:
                what = "RemoveCyclicAtIndex";
                if (count) {
                    face.RemoveCyclicAtIndex(index);
                    model.items[index] = model.items.back();
                    model.items.pop_back();
                }
                break;
            case 8: {
                what = "RemoveFirstN";
                int n = static_cast<int>(random() % 6) - 1;  // -1 counts as huge
                face.RemoveFirstN(n);
                if (n >= 0 && n < count)
                    model.items.erase(model.items.begin(), model.items.begin() + n);
                else
                    model.items.clear();
                break;
            }
            case 9:
                what = "RemoveLast";
                if (count) {
                    EXPECT_EQ(ValueOf(face.RemoveLast()), model.items.back());
                    model.items.pop_back();
                }
                break;
            case 10: {
                what = "Truncate";
                int n = static_cast<int>(random() % 20);
                face.Truncate(n);
                if (n <= count)
                    model.items.resize(static_cast<size_t>(n));
                break;
            }
            case 11: {
                what = "Reserve";
                int n = static_cast<int>(random() % 80);
                face.Reserve(n);
                model.Grow(n);
                break;
            }
            case 12: {
                what = "InsertAtIndex";
                int at = static_cast<int>(random() % (count + 3));
                int got = array.InsertAtIndex(Item(value), at);
                model.GrowForOne();
                if (at >= count) {
                    EXPECT_EQ(got, count);
                    model.items.push_back(value);
                } else {
                    EXPECT_EQ(got, at);
                    model.items.insert(model.items.begin() + at, value);
                }
                break;
            }
            case 13:
                what = "RemoveAll/SetSize";
                if (random() % 4 == 0) {
                    face.RemoveAll();
                    model.items.clear();
                } else {
                    int n = count ? static_cast<int>(random() % count) : 0;
                    array.SetSize(n);
                    model.items.resize(static_cast<size_t>(n));
                }
                break;
            }
            SCOPED_TRACE(what + " at step " + std::to_string(step));
            ASSERT_EQ(face.Count(), static_cast<int>(model.items.size()));
            ASSERT_EQ(array.Capacity(), model.capacity);
            for (int i = 0; i < face.Count(); ++i)
                ASSERT_EQ(ValueOf(face[i]), model.items[static_cast<size_t>(i)]) << "index " << i;
            int absent = 1000 + step;
            EXPECT_EQ(face.Find(Item(absent)), -1);
            if (!model.items.empty()) {
                int first = static_cast<int>(std::find(model.items.begin(), model.items.end(), model.items.back()) -
                                             model.items.begin());
                EXPECT_EQ(face.Find(Item(model.items.back())), first);
            }
        }
    }
    if constexpr (TypeParam::kComplex) {
        int slots = (TypeParam::kInline > 0 ? TypeParam::kInline : 1) + model.heapSlotsMade;
        // Temporaries of the test itself are counted too; what matters is the balance.
        EXPECT_EQ(Counted::constructions, Counted::destructions);
        EXPECT_GE(Counted::constructions, slots);
    }
}

TEST(HybridArray, GrowthSteps)
{
    HybridArray<void*, 0> pointers;
    EXPECT_EQ(pointers.Capacity(), 0);
    EXPECT_EQ(pointers.Add(nullptr), 0);
    EXPECT_EQ(pointers.Capacity(), 2);
    EXPECT_EQ(pointers.Add(nullptr), 1);
    EXPECT_EQ(pointers.Add(nullptr), 2);
    EXPECT_EQ(pointers.Capacity(), 4);

    HybridArray<int, 9> nine;
    const int* inlineBuffer = nine.GetBuffer();
    for (int i = 0; i < 9; ++i)
        nine.Add(i);
    EXPECT_EQ(nine.GetBuffer(), inlineBuffer);
    nine.Add(9);
    EXPECT_NE(nine.GetBuffer(), inlineBuffer);
    EXPECT_EQ(nine.Capacity(), 18);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(nine[i], i);

    HybridArray<int, 0> reserved;
    reserved.Reserve(1);
    EXPECT_EQ(reserved.Capacity(), 2);  // at least 2
    reserved.Reserve(7);
    EXPECT_EQ(reserved.Capacity(), 7);  // exactly
    reserved.Reserve(3);
    EXPECT_EQ(reserved.Capacity(), 7);  // never shrinks
    int block[8] = {};
    reserved.AddN(block, 8);
    EXPECT_EQ(reserved.Capacity(), 14);  // max(2 x 7, 8)
    reserved.AddN(block, 8);
    reserved.AddN(block, 8);
    EXPECT_EQ(reserved.Capacity(), 28);
    reserved.AddN(reserved.GetBuffer(), 24);  // its own elements across a growth
    EXPECT_EQ(reserved.Count(), 48);
    EXPECT_EQ(reserved.Capacity(), 56);
}

TEST(HybridArray, EdgeCases)
{
    HybridArray<char, 0> a;
    a.Add('a');
    a.Add('b');
    a.Add('c');
    auto text = [](HybridArray<char, 0>& array) { return std::string(array.GetBuffer(), array.GetBuffer() + array.Count()); };
    EXPECT_EQ(a.AddUnique('b'), -1);
    EXPECT_EQ(text(a), "abc");
    EXPECT_EQ(a.Find('z'), -1);
    a.RemoveCyclicAtIndex(0);
    EXPECT_EQ(text(a), "cb");
    a.InsertAtIndex('a', 0);
    EXPECT_EQ(text(a), "acb");
    a.RemoveAtIndex(0);
    EXPECT_EQ(text(a), "cb");
    EXPECT_EQ(a.InsertAtIndex('x', 7), 2);
    EXPECT_EQ(a.InsertAtIndex('y', 0), 0);
    EXPECT_EQ(text(a), "ycbx");
    a.Truncate(5);
    EXPECT_EQ(a.Count(), 4);
    a.Truncate(1);
    EXPECT_EQ(text(a), "y");
    a.Add('z');
    a.RemoveFirstN(5);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 4);  // clearing frees nothing

    SafeHybridArray<int, 2, EmptyComparator, FastItem> never;
    EXPECT_EQ(never.AddUnique(5), 0);
    EXPECT_EQ(never.AddUnique(5), 1);
    EXPECT_EQ(never.Find(5), -1);
    never.RemoveItem(5);
    never.RemoveCyclicItem(5);
    EXPECT_EQ(never.Count(), 2);
    EXPECT_EQ(never.End() - never.GetBuffer(), 2);
}

// A removed ComplexItem slot keeps what it held until it is overwritten.
TEST(SafeHybridArray, StaleSlotsKeepTheirResources)
{
    auto held = std::make_shared<int>(7);
    SafeHybridArray<std::shared_ptr<int>, 0> array;
    array.Add(held);
    array.Add(held);
    EXPECT_EQ(held.use_count(), 3);
    array.RemoveAll();
    EXPECT_EQ(held.use_count(), 3);  // both slots still hold it
    array.Add(nullptr);
    EXPECT_EQ(held.use_count(), 2);  // the overwritten slot let go
    array.RemoveAtIndex(0);
    array.Add(std::make_shared<int>(1));
    array.Add(std::make_shared<int>(2));
    EXPECT_EQ(held.use_count(), 1);
    {
        SafeHybridArray<std::shared_ptr<int>, 3> inlineArray;
        inlineArray.Add(held);
        inlineArray.RemoveLast();
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);  // destruction releases every slot
}

std::string TempLogPath(const char* name)
{
    // No process id: a threadsafe death test's child reruns the test and must agree.
    return ::testing::TempDir() + name + ".txt";
}

using QvTesting::ReadAll;

// Logs a marker line to a file backend, then runs the failing call.
template <typename F>
void LogThenFail(const std::string& path, F call)
{
    NonRotFileBackend* file = new NonRotFileBackend(path.c_str());
    Logger::GetLoggers()->AddBackend(file);
    Logger::GetLoggers()->SetLevel(LOG_DEBUG);
    QV_LOG(LOG_INFO, "last line before the check");
    call();
}

} // namespace

TEST(HybridArrayDeathTest, BadIndexesAreFatalAndTheLogKeepsTheLastLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*call)();
    } cases[] = {
        {"RemoveLast on empty", [] { HybridArray<int, 2> a; a.RemoveLast(); }},
        {"RemoveAtIndex on empty", [] { SafeHybridArray<Counted, 0> a; a.RemoveAtIndex(0); }},
        {"access at Count", [] { HybridArray<int, 2> a; a.Add(1); (void)a[1]; }},
        {"access at -1", [] { SafeHybridArray<Counted, 2> a; a.Add(1); (void)a[-1]; }},
        {"RemoveCyclicAtIndex at -1", [] { HybridArray<int, 0> a; a.Add(1); a.RemoveCyclicAtIndex(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempLogPath((std::string("qv_array_death_") + std::to_string(&c - cases)).c_str());
        EXPECT_DEATH(LogThenFail(path, c.call), "invariant");
        std::string log = ReadAll(path);
        EXPECT_NE(log.find("last line before the check\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("invariant violated"), std::string::npos) << log;
        std::remove(path.c_str());
    }
}
