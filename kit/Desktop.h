// The window manager between the menu bar and the status line. Non-modal windows are
// not its children: it keeps them in a list, bottom first, the last being the top
// window, and restacks them by hiding the affected windows from the top down (each
// hide puts back the pixels its window covered) and showing them again in the new
// order. A title is a window's identity: a second window with a title already held
// is refused and the present one is raised. Modal dialogs run through ExecView as
// ordinary children for the duration.
//
// Ownership: the desktop owns the windows in its list (Owner is the desktop, the
// window lives in Windows, not in the child ring) and destroys those still there
// when it is destroyed. A window comes in as a unique_ptr (InsertWindow) and
// RemoveWindow and TakeTop hand it back as one.
#pragma once

#include "kit/Group.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Window;

class Desktop : public Group {
public:
    static constexpr int MaxTitleCompare = 79;

    Desktop(); // bounds (0, 0)-(639, 479); the application sizes it
    ~Desktop() override;

    // --- virtual operations added by Desktop --------------------------------------------
    virtual bool CloseWindowByTitle(const std::string& title); // remove and destroy
    // Removed and handed back; nullptr when no window has the title.
    virtual std::unique_ptr<Window> RemoveWindowByTitle(const std::string& title);
    virtual void CloseAll();
    // Takes window k off the desktop (its background comes back) and hands it
    // back; nullptr when there is no window k.
    virtual std::unique_ptr<Window> RemoveWindow(int index);

    // --- overrides ------------------------------------------------------------------------
    void Draw() override; // nothing: the application paints the background
    void HandleEvent(Event& event) override;
    uint16_t ExecView(View* view) override;
    uint16_t GetHelpCtx() override;
    void Redraw() override;
    // Also forgets a window of the list that is destroyed while still in it.
    void Delete(View* child) override;

    // --- other operations -------------------------------------------------------------
    // Opens the window and takes it over, unless one with the same title is open
    // (that one is raised) or the screen under the window could not be saved:
    // then the new window is destroyed and the answer is nullptr.
    template <class T>
    T* InsertWindow(std::unique_ptr<T> window)
    {
        T* const opened = window.get();
        return Open(std::unique_ptr<Window>(std::move(window))) ? opened : nullptr;
    }
    // The same window taken back by identity (a window opened above it is never
    // taken instead); nullptr when the desktop does not hold it.
    std::unique_ptr<Window> RemoveWindow(const Window* window);
    Window* TopWindow() const;
    // The index of the window in Windows, -1 when the desktop does not hold it.
    int IndexOfWindow(const Window* window) const;
    int IndexOfTitle(const std::string& title) const; // -1 when not found
    // Raises window k; answers whether any window had to be hidden for it.
    bool BringToFront(int index);
    bool BringToFrontByTitle(const std::string& title);
    void BringWindowToFront(Window* window);
    std::unique_ptr<Window> TakeTop(); // the top window, removed and handed back
    bool CloseTop();                   // false when there was no window
    void NextWindow();                 // the bottom window comes to the top
    void Cascade();
    void Tile();
    // True when rect meets any window's Bounds grown by 2 pixels.
    bool IsAreaCovered(const Rect& rect) const;
    // The windows above k whose saved backgrounds hold pixels of k, directly or
    // through another window of the list (ascending indexes).
    std::vector<int> OverlapSet(int index) const;
    int WindowCount() const { return static_cast<int>(Windows.size()); }

    // --- fields -----------------------------------------------------------------------
    std::vector<std::unique_ptr<Window>> Windows; // bottom first
    uint16_t ModalDepth = 0;                      // modal executions in progress (dialogs, menu loop)
    // The tables OpenWindow and ExecView give windows with WindowOptions 0x0001.
    const ColourTable* StandardWindowColours = &WindowColours;
    const ColourTable* ModalColours = &DialogColours;

private:
    // InsertWindow's refusal of a title already held, then OpenWindow.
    bool Open(std::unique_ptr<Window> window);
    // Appends, selects and shows the window; false (the window not taken) when it
    // could not be shown.
    bool OpenWindow(std::unique_ptr<Window>& window);
    void Deselect(Window* window);
    void Reselect(Window* window);
    void HideOverlapSet(const std::vector<int>& set);
    void ShowHidden();
    void HideAll();
    void ShowAll();
    bool RaiseWindowUnder(Event& event);
};
