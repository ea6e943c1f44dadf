#pragma once
// The launcher's main window: hosts one page at a time, switches between pages by
// name, routes input to the current page and drags the window from page background.

#include "qv/common/hashtable.h"
#include "qv/launcher/component.h"

namespace qv::launcher {

class Page;

class PagedComponent : public GraphicalComponent {
public:
    static constexpr const char* kClassName = "PageClass";
    static constexpr const char16_t* kWindowText = u"Norwend Game Launcher";

    PagedComponent();
    ~PagedComponent() override;

    // Calls the page's Init and registers it under its name; not owned.
    void AddPage(Page* page);
    // False (nothing changed) for an empty or unknown name.
    bool SwitchToPage(const char* name);
    // Once per frame, after the messages are dispatched.
    void Tick();

    void OnMouseDown(int32_t x, int32_t y) override;
    void OnMouseUp(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseWheel(int32_t delta) override;
    void OnKeyDown(uint32_t key) override;
    void OnDefaultAction() override;
    void Paint(Surface& surface) override;

    Page* GetCurrentPage() const { return myCurrentPage; }
    Page* FindPage(const char* name) const;

private:
    qv::common::HashTable<const char*, Page*> myPages;
    Page* myCurrentPage = nullptr;
};

} // namespace qv::launcher
