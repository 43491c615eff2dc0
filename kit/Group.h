// A view that owns child views: the ring of children, the current (selected) child,
// insertion with the conversion to absolute bounds, event routing to the children,
// modal execution, focus moves and resizing.
//
// Children form a circular singly linked list through Next; Last.Next is the first
// child, the front-most. Insert puts a new child in front, so the ring runs from the
// newest child to the oldest. The group owns its children and destroys them last
// child first when it is destroyed; they come in as unique_ptrs (Add, Insert) and
// are held as raw pointers only inside the ring, which needs them.
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

enum class SelectMode : uint8_t { Normal = 0, Entering = 1, Leaving = 2 };
// Forward walks Next (towards older children), Backward the predecessor.
enum class Direction : uint8_t { Forward, Backward };

class Group : public View {
public:
    // SizeState values (used by Window).
    static constexpr uint8_t SizeIconic = 1;
    static constexpr uint8_t SizeNormal = 2;
    static constexpr uint8_t SizeZoomed = 3;

    explicit Group(const Rect& bounds);
    // Destroys every child, last first.
    ~Group() override;

    // --- virtual operations added by Group ---------------------------------------------
    // Unlinks the child (Owner and Next := nullptr). Neither hides nor repaints, and
    // leaves Current as it is: callers restore Current (as ExecView does).
    virtual void Delete(View* child);
    // Runs `view` modally inside this group; a view without owner is inserted for the
    // run. nullptr gives CmCancel.
    virtual uint16_t ExecView(View* view);
    // Unlinks the child and hands it back; nullptr when it is no child of this group.
    std::unique_ptr<View> Remove(View* child);
    // Grows by (dx, dy) on every side and applies the children's grow modes.
    virtual void GrowBy(int dx, int dy);
    // Repaints every child, first to last (nothing while iconic).
    virtual void Redraw();
    // Applies the GrowMode bits of every direct child to its Bounds.
    virtual void ResizeChildren(int dw, int dh);

    // --- overrides ------------------------------------------------------------------------
    void HandleEvent(Event& event) override; // routing: self, Current, every child
    void MoveTo(int x, int y) override;
    void MoveBy(int dx, int dy) override;
    void SetBounds(const Rect& bounds) override;
    void Show() override;
    void Hide() override;
    uint16_t GetHelpCtx() override;

    // --- non-virtual operations -----------------------------------------------------------
    // Makes a T from args, inserts it in front and answers it; the group owns it.
    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        return Insert(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Inserts the view in front and answers it; the group owns it.
    template <class T>
    T& Insert(std::unique_ptr<T> view)
    {
        T& inserted = *view;
        InsertRaw(view.release());
        return inserted;
    }
    void SetCurrent(View* view, SelectMode mode);
    void FocusNext(Direction direction);
    // Calls fn for every child from the first to Last; the next child is taken before
    // the call, so fn may remove the child it is given.
    void ForEach(const std::function<void(View*)>& fn);
    View* First() const { return Last ? Last->Next : nullptr; }
    View* Prev(View* child) const;
    int IndexOf(const View* child) const; // 1-based from the first; 0 if absent
    View* At(int index) const;            // 1-based; nullptr out of range
    int Count() const;
    // The global TopView if set, else the nearest of view and its owners that is
    // Modal, else nullptr.
    static View* TopView(View* view);

    // --- fields -----------------------------------------------------------------------
    View* Last = nullptr;
    View* Current = nullptr;
    uint8_t SizeState = SizeNormal;

protected:
    // Links the view in front (it must have no owner); the group destroys it. Only
    // the typed insertions above and the modal run (a view lent for its run) link
    // views in.
    void InsertRaw(View* view); // InsertBefore(view, First())
    // Ignored for nullptr, a view that already has an owner, or a target that is not
    // a child of this group. target nullptr appends the view as the new Last.
    void InsertBefore(View* view, View* target);
    // Gives the event to a child and repaints the child once if it cleared the event.
    void Deliver(View* child, Event& event);
};
