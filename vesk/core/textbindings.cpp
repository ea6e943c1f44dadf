#include "vesk/core/textbindings.h"

#include <cstring>

namespace Vesk {

namespace {
bool SamePath(const SharedByteString& a, const char* b) {
    const size_t n = std::strlen(b);
    return a.Length() == n && (n == 0 || std::memcmp(a.Data(), b, n) == 0);
}
} // namespace

bool TextBindings::PathLess::operator()(const SharedByteString& a, const SharedByteString& b) const {
    const size_t n = a.Length() < b.Length() ? a.Length() : b.Length();
    const int c = n != 0 ? std::memcmp(a.Data(), b.Data(), n) : 0;
    return c < 0 || (c == 0 && a.Length() < b.Length());
}

BoundTextField* TextBindings::ChainOf(const char* path) const {
    SharedByteString key(path);
    auto* node = m_chains.Find(key);
    return node != nullptr ? node->value : nullptr;
}

bool TextBindings::Bind(BoundTextField* field) {
    if (field->bound)
        Unbind(field);
    const char* path = field->VariablePath();
    if (path == nullptr)
        return false;
    SharedByteString key(path);
    if (key.Length() == 0 && path[0] != 0)
        return false;
    auto* node = m_chains.Find(key);
    field->previousInChain = nullptr;
    if (node == nullptr) {
        field->nextInChain = nullptr;
        if (!m_chains.InsertUnique(key, field).second)
            return false;
    } else {
        field->nextInChain = node->value;
        node->value->previousInChain = field;
        node->value = field;
    }
    field->boundPath = key;
    field->bound = true;
    return true;
}

void TextBindings::Unbind(BoundTextField* field) {
    if (!field->bound)
        return;
    if (field->nextInChain != nullptr)
        field->nextInChain->previousInChain = field->previousInChain;
    if (field->previousInChain != nullptr) {
        field->previousInChain->nextInChain = field->nextInChain;
    } else if (auto* node = m_chains.Find(field->boundPath)) {
        node->value = field->nextInChain;
        if (node->value == nullptr)
            m_chains.Erase(node);
    }
    field->previousInChain = nullptr;
    field->nextInChain = nullptr;
    field->boundPath.Release();
    field->bound = false;
}

void TextBindings::MarkDirty(BoundProperty* property) {
    if (property->dirty)
        return;
    if (m_dirty.InsertUnique(property, property).second)
        property->dirty = true;
}

void TextBindings::Forget(BoundProperty* property) {
    m_dirty.EraseKey(property);
    property->dirty = false;
}

void TextBindings::RefreshBinding(BoundProperty* property, bool forced) {
    property->dirty = false;
    auto* chain = m_chains.Find(property->path);
    if (chain == nullptr)
        return;
    SharedByteString text;
    property->ValueText(&text);
    const char* value = text.CString();
    for (BoundTextField* field = chain->value; field != nullptr; field = field->nextInChain) {
        if (field->focusedForEdit && !forced)
            continue;
        field->SetBoundText(value != nullptr ? value : "");
        field->MarkForRedraw();
    }
}

void TextBindings::RefreshDirtyBindings() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    while (auto* node = m_dirty.First()) {
        BoundProperty* property = node->value;
        m_dirty.Erase(node);
        RefreshBinding(property, false);
    }
    m_refreshing = false;
}

void TextBindings::RefreshBindingByPath(const char* path) {
    if (path == nullptr)
        return;
    for (auto* node = m_dirty.First(); node != nullptr; node = decltype(m_dirty)::Successor(node)) {
        BoundProperty* property = node->value;
        if (SamePath(property->path, path)) {
            m_dirty.Erase(node);
            RefreshBinding(property, false);
            return;
        }
    }
}

void TextBindings::Clear() {
    for (auto* node = m_dirty.First(); node != nullptr; node = decltype(m_dirty)::Successor(node))
        node->value->dirty = false;
    m_dirty.Clear();
    for (auto* node = m_chains.First(); node != nullptr; node = decltype(m_chains)::Successor(node)) {
        for (BoundTextField* field = node->value; field != nullptr;) {
            BoundTextField* next = field->nextInChain;
            field->previousInChain = nullptr;
            field->nextInChain = nullptr;
            field->boundPath.Release();
            field->bound = false;
            field = next;
        }
    }
    m_chains.Clear();
}

} // namespace Vesk
