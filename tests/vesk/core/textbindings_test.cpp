#include "vesk/support/hostmemory.h"

#include "vesk/core/textbindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vesk;

struct Field : BoundTextField {
    explicit Field(std::string p) : path(std::move(p)) {}
    void SetBoundText(const char* t) override { text = t; }
    void MarkForRedraw() override { ++redraws; }
    const char* VariablePath() override { return path.c_str(); }
    std::string path;
    std::string text;
    int redraws = 0;
};

struct Property : BoundProperty {
    Property(const char* p, std::string v) : value(std::move(v)) { path.Assign(p); }
    void ValueText(SharedByteString* out) override {
        ++conversions;
        out->Assign(value.c_str());
    }
    std::string value;
    int conversions = 0;
};

TEST(TextBindingsTest, DirtyPropertiesRefreshTheirFieldsOnce) {
    VeskTest::LibraryScope library;
    TextBindings bindings(nullptr);
    Field a("_level0/menu:score"), b("_level0/menu:score"), other("_level0:lives");
    ASSERT_TRUE(bindings.Bind(&a));
    ASSERT_TRUE(bindings.Bind(&b));
    ASSERT_TRUE(bindings.Bind(&other));
    Property score("_level0/menu:score", "42");
    b.focusedForEdit = true;
    bindings.MarkDirty(&score);
    bindings.MarkDirty(&score);
    EXPECT_EQ(bindings.DirtyCount(), 1u);
    bindings.RefreshDirtyBindings();
    EXPECT_EQ(score.conversions, 1);
    EXPECT_EQ(a.text, "42");
    EXPECT_EQ(b.text, ""); // being edited: skipped
    EXPECT_EQ(other.text, "");
    EXPECT_FALSE(score.dirty);
    bindings.RefreshBinding(&score, true);
    EXPECT_EQ(b.text, "42");
    score.value = "43";
    bindings.MarkDirty(&score);
    bindings.RefreshBindingByPath("_level0/menu:other");
    EXPECT_EQ(a.text, "42");
    bindings.RefreshBindingByPath("_level0/menu:score");
    EXPECT_EQ(a.text, "43");
    EXPECT_EQ(bindings.DirtyCount(), 0u);
    bindings.Clear();
}

struct Node {
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* nextSibling = nullptr;
    std::unique_ptr<Field> field;
};

TEST(TextBindingsTest, SubtreeWalksAreIterativeAtAnyDepth) {
    VeskTest::LibraryScope library;
    TextBindings bindings(nullptr);
    // A chain 200,000 deep (a recursive walk would run out of stack) with a
    // sibling at each level that holds a field.
    constexpr int kDepth = 200000;
    std::vector<Node> nodes(size_t(kDepth) * 2);
    for (int i = 0; i < kDepth; ++i) {
        Node& spine = nodes[size_t(i) * 2];
        Node& leaf = nodes[size_t(i) * 2 + 1];
        leaf.parent = spine.parent;
        spine.nextSibling = &leaf;
        leaf.field = std::make_unique<Field>(i % 1000 == 0 ? "renamed" : "v");
        if (i + 1 < kDepth) {
            Node& next = nodes[size_t(i + 1) * 2];
            spine.firstChild = &next;
            next.parent = &spine;
        }
    }
    Node root;
    root.firstChild = &nodes[0];
    for (int i = 0; i < kDepth; ++i)
        nodes[size_t(i) * 2].parent = i == 0 ? &root : &nodes[size_t(i - 1) * 2];
    for (int i = 0; i < kDepth; ++i)
        nodes[size_t(i) * 2 + 1].parent = nodes[size_t(i) * 2].parent;
    auto fieldOf = [](Node* n) -> BoundTextField* { return n->field.get(); };
    bindings.RebindTextFields(&root, fieldOf);
    int visited = 0;
    TextBindings::WalkSubtree(&root, [&](Node*) { ++visited; });
    EXPECT_EQ(visited, kDepth * 2 + 1);
    ASSERT_NE(bindings.ChainOf("renamed"), nullptr);
    // Renamed: the fields bind again under their current path.
    for (int i = 0; i < kDepth; i += 1000)
        nodes[size_t(i) * 2 + 1].field->path = "newname";
    bindings.RebindTextFields(&root, fieldOf);
    EXPECT_EQ(bindings.ChainOf("renamed"), nullptr);
    ASSERT_NE(bindings.ChainOf("newname"), nullptr);
    Property p("newname", "7");
    bindings.RefreshBinding(&p, false);
    EXPECT_EQ(nodes[1].field->text, "7");
    bindings.UnbindSubtree(&root, fieldOf);
    EXPECT_EQ(bindings.ChainOf("newname"), nullptr);
    EXPECT_EQ(bindings.ChainOf("v"), nullptr);
}

} // namespace
