#pragma once
// Text fields that show a variable: the chain of fields for each variable path,
// the properties whose value changed since the last refresh, and the walks that
// drop or renew the bindings of a display subtree.

#include "vesk/system/orderedmap.h"
#include "vesk/system/sharedstring.h"

#include <cstdint>

namespace Vesk {

// A text field as the bindings see it; the display list's edit text implements it.
class BoundTextField {
public:
    virtual ~BoundTextField() = default;
    virtual void SetBoundText(const char* text) = 0;
    virtual void MarkForRedraw() = 0;
    // The variable path the field shows now (it changes when a clip is renamed).
    virtual const char* VariablePath() = 0;
    bool focusedForEdit = false;
    bool bound = false;
    BoundTextField* previousInChain = nullptr;
    BoundTextField* nextInChain = nullptr;
    SharedByteString boundPath; // the path it was bound under
};

// A property whose slot is bound to a path; the object model implements it.
class BoundProperty {
public:
    virtual ~BoundProperty() = default;
    // The value as text (ToStringValue of the slot).
    virtual void ValueText(SharedByteString* out) = 0;
    SharedByteString path;
    bool dirty = false;
};

class TextBindings {
public:
    explicit TextBindings(void* owner) : m_chains(owner), m_dirty(owner) {}
    TextBindings(const TextBindings&) = delete;
    TextBindings& operator=(const TextBindings&) = delete;

    bool Bind(BoundTextField* field);
    void Unbind(BoundTextField* field);
    void MarkDirty(BoundProperty* property);
    void Forget(BoundProperty* property);
    // Every field of the property's path gets its text (computed once); a field
    // being edited is skipped unless forced.
    void RefreshBinding(BoundProperty* property, bool forced);
    // Refreshes every dirty property once; a nested call does nothing.
    void RefreshDirtyBindings();
    void RefreshBindingByPath(const char* path);
    void Clear();
    uint32_t DirtyCount() const { return static_cast<uint32_t>(m_dirty.Size()); }
    BoundTextField* ChainOf(const char* path) const;

    // Iterative walks over a subtree of nodes with parent, firstChild and
    // nextSibling (any depth a movie builds): every node's field is unbound or bound
    // again under its current path.
    template <typename Node, typename FieldOf>
    void UnbindSubtree(Node* root, FieldOf fieldOf) {
        WalkSubtree(root, [&](Node* node) {
            if (BoundTextField* field = fieldOf(node))
                Unbind(field);
        });
    }
    template <typename Node, typename FieldOf>
    void RebindTextFields(Node* root, FieldOf fieldOf) {
        WalkSubtree(root, [&](Node* node) {
            if (BoundTextField* field = fieldOf(node)) {
                Unbind(field);
                Bind(field);
            }
        });
    }

    template <typename Node, typename Visit>
    static void WalkSubtree(Node* root, Visit visit) {
        Node* node = root;
        while (node != nullptr) {
            visit(node);
            if (node->firstChild != nullptr) {
                node = node->firstChild;
                continue;
            }
            while (node != root && node->nextSibling == nullptr)
                node = node->parent;
            node = node == root ? nullptr : node->nextSibling;
        }
    }

private:
    struct PathLess {
        bool operator()(const SharedByteString& a, const SharedByteString& b) const;
    };
    OrderedMap<SharedByteString, BoundTextField*, PathLess> m_chains;
    OrderedMap<BoundProperty*, BoundProperty*> m_dirty;
    bool m_refreshing = false;
};

} // namespace Vesk
