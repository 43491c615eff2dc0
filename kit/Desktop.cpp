// The desktop's window stack: opening, raising, removing, cascading and tiling by
// hiding the affected windows from the top down and showing them again bottom up.
#include "kit/Desktop.h"

#include "kit/Commands.h"
#include "kit/Globals.h"
#include "kit/Window.h"
#include "platform/Utility.h"

#include <algorithm>

Desktop::Desktop() : Group(Rect(0, 0, 639, 479))
{
    Windows.reserve(10);
}

Desktop::~Desktop()
{
    // The windows still open belong to the desktop. Moving the list out first keeps
    // Delete (reached from each window's destructor) from editing it meanwhile.
    std::vector<std::unique_ptr<Window>> windows = std::move(Windows);
    Windows.clear();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->Owner = nullptr;
        it->reset();
    }
    if (TheDesktop == this)
        TheDesktop = nullptr;
}

// ---------------------------------------------------------------------------------------
// Selection marks: only the title is repainted, and only on screen.

void Desktop::Deselect(Window* window)
{
    if (!window)
        return;
    window->State &= ~Selected;
    if (window->HasState(Shown))
        window->DrawParts(DmTitle);
}

void Desktop::Reselect(Window* window)
{
    if (!window)
        return;
    window->State |= Selected;
    if (window->HasState(Shown))
        window->DrawParts(DmTitle);
}

// ---------------------------------------------------------------------------------------
// Stacking

std::vector<int> Desktop::OverlapSet(int index) const
{
    std::vector<int> set;
    if (index < 0 || index >= WindowCount())
        return set;
    std::vector<Rect> covered{Windows[index]->Bounds.Grown(1, 1)};
    for (int i = index + 1; i < WindowCount(); ++i) {
        const Rect reach = Windows[i]->Bounds.Grown(2, 2);
        for (const Rect& r : covered) {
            if (reach.Intersects(r)) {
                set.push_back(i);
                covered.push_back(Windows[i]->Bounds.Grown(1, 1));
                break;
            }
        }
    }
    return set;
}

void Desktop::HideOverlapSet(const std::vector<int>& set)
{
    for (auto it = set.rbegin(); it != set.rend(); ++it)
        Windows[*it]->Hide();
}

void Desktop::ShowHidden()
{
    for (const auto& w : Windows)
        if (!w->HasState(Shown))
            w->Show();
}

void Desktop::HideAll()
{
    for (auto it = Windows.rbegin(); it != Windows.rend(); ++it)
        (*it)->Hide();
}

void Desktop::ShowAll()
{
    for (const auto& w : Windows)
        w->Show();
}

Window* Desktop::TopWindow() const
{
    return Windows.empty() ? nullptr : Windows.back().get();
}

int Desktop::IndexOfWindow(const Window* window) const
{
    for (int i = 0; i < WindowCount(); ++i)
        if (Windows[i].get() == window)
            return i;
    return -1;
}

int Desktop::IndexOfTitle(const std::string& title) const
{
    // Both sides are cut, so that a title of the full 80 characters still finds itself.
    const std::string key = title.substr(0, MaxTitleCompare);
    for (int i = 0; i < WindowCount(); ++i)
        if (Windows[i]->Title.substr(0, MaxTitleCompare) == key)
            return i;
    return -1;
}

bool Desktop::Open(std::unique_ptr<Window> window)
{
    if (!window || window->Owner)
        return false;
    const int present = IndexOfTitle(window->Title);
    if (present >= 0) {
        BringToFront(present);
        return false;
    }
    return OpenWindow(window);
}

bool Desktop::OpenWindow(std::unique_ptr<Window>& owned)
{
    if (!owned)
        return false;
    Window* const window = owned.get();
    Window* const below = ModalDepth == 0 ? TopWindow() : nullptr;
    Deselect(below);
    Windows.push_back(std::move(owned));
    window->Owner = this;
    if (window->WindowOptions & Window::StandardColours)
        window->Colours = StandardWindowColours;
    const Point built = window->Bounds.A();
    window->MoveBy(Bounds.AX, Bounds.AY);
    if (window->HasOption(Centred))
        window->MoveTo((Bounds.Width() - window->Bounds.Width()) / 2 + Bounds.AX,
                       (Bounds.Height() - window->Bounds.Height()) / 2 + Bounds.AY);
    // The window was built with bounds relative to the desktop, and its iconic place
    // with them: that place moves along, or a minimised window would land outside the
    // desktop (over the menu bar).
    window->SizeRect(SizeIconic).Move(window->Bounds.AX - built.X, window->Bounds.AY - built.Y);
    window->LoadData();
    window->State |= Selected;
    window->Show();
    if (window->HasState(Shown))
        return true;
    // The screen under it could not be saved, so it stayed hidden: it is not opened,
    // or the keys would go to a window nobody sees.
    owned = std::move(Windows.back());
    Windows.pop_back();
    window->Owner = nullptr;
    window->State &= ~Selected;
    Reselect(below);
    return false;
}

bool Desktop::BringToFront(int index)
{
    if (index < 0 || index >= WindowCount())
        return false;
    Window* window = Windows[index].get();
    if (!window->HasOption(Selectable))
        return false;
    Deselect(TopWindow());
    const std::vector<int> set = OverlapSet(index);
    HideOverlapSet(set);
    if (!set.empty())
        window->Hide();
    std::unique_ptr<Window> raised = std::move(Windows[index]);
    Windows.erase(Windows.begin() + index);
    Windows.push_back(std::move(raised));
    window->State |= Selected;
    ShowHidden();
    Reselect(TopWindow());
    return !set.empty();
}

bool Desktop::BringToFrontByTitle(const std::string& title)
{
    const int index = IndexOfTitle(title);
    if (index < 0 || !Windows[index]->HasOption(Selectable))
        return false;
    BringToFront(index);
    return true;
}

void Desktop::BringWindowToFront(Window* window)
{
    if (window)
        BringToFrontByTitle(window->Title);
}

std::unique_ptr<Window> Desktop::RemoveWindow(int index)
{
    if (index < 0 || index >= WindowCount())
        return nullptr;
    Window* window = Windows[index].get();
    window->StoreData(window->EndState);
    HideOverlapSet(OverlapSet(index));
    window->Owner = nullptr;
    window->State &= ~Selected;
    window->Hide();
    std::unique_ptr<Window> taken = std::move(Windows[index]);
    Windows.erase(Windows.begin() + index);
    ShowHidden();
    if (!Windows.empty() && ModalDepth == 0)
        Reselect(TopWindow());
    return taken;
}

std::unique_ptr<Window> Desktop::RemoveWindow(const Window* window)
{
    return RemoveWindow(IndexOfWindow(window));
}

std::unique_ptr<Window> Desktop::RemoveWindowByTitle(const std::string& title)
{
    return RemoveWindow(IndexOfTitle(title));
}

bool Desktop::CloseWindowByTitle(const std::string& title)
{
    const int index = IndexOfTitle(title);
    if (index < 0)
        return false;
    RemoveWindow(index); // and destroyed with the answer
    return true;
}

std::unique_ptr<Window> Desktop::TakeTop()
{
    return RemoveWindow(WindowCount() - 1);
}

bool Desktop::CloseTop()
{
    return TakeTop() != nullptr;
}

void Desktop::CloseAll()
{
    while (CloseTop()) {
    }
}

// The lowest window that can be selected: a window that cannot (the program's
// processor window) may lie at the bottom, and raising it is refused.
void Desktop::NextWindow()
{
    for (int i = 0; i < WindowCount() - 1; ++i) {
        if (Windows[i]->HasOption(Selectable)) {
            BringToFront(i);
            return;
        }
    }
}

// Each window 5 pixels right of and 16 below the one under it. The steps shrink when
// that many windows would not fit, and a window reaching past the desktop's edges
// is made smaller (down to its minimum size): every title bar stays on the desktop.
void Desktop::Cascade()
{
    HideAll();
    const int n = WindowCount();
    const int right = Bounds.BX - 2;
    const int bottom = Bounds.BY - 2;
    int minWidth = 0, minHeight = 0;
    for (const auto& w : Windows) {
        minWidth = std::max(minWidth, w->MinWidth);
        minHeight = std::max(minHeight, w->MinHeight);
    }
    const auto step = [n](int wanted, int room) { return n > 1 ? std::clamp(room / (n - 1), 0, wanted) : wanted; };
    const int stepX = step(5, right - (Bounds.AX + 3) - minWidth);
    const int stepY = step(16, bottom - (Bounds.AY + 1) - minHeight);
    for (int i = 0; i < n; ++i) {
        Window* w = Windows[i].get();
        w->MoveTo(Bounds.AX + 3 + stepX * i, Bounds.AY + 1 + stepY * i);
        if (w->Bounds.BX <= right && w->Bounds.BY <= bottom)
            continue;
        Rect fitted = w->Bounds;
        fitted.BX = std::max(std::min(fitted.BX, right), fitted.AX + w->MinWidth);
        fitted.BY = std::max(std::min(fitted.BY, bottom), fitted.AY + w->MinHeight);
        w->SetBounds(fitted);
    }
    ShowAll();
}

void Desktop::Tile()
{
    int n = 0;
    for (const auto& w : Windows)
        if (w->HasOption(Tileable))
            ++n;
    if (n == 0)
        return;
    HideAll();

    const auto divisors = TileDivisors(n, true);
    const int columns = divisors.first; // a plain variable: lambdas below capture it
    const int rows = divisors.second;
    const int longColumns = n % columns; // columns with one row more, on the right
    const int shortTiles = (columns - longColumns) * rows;
    const int left = Bounds.AX + 1;
    const int top = Bounds.AY + 1;
    const int width = (Bounds.BX - 1) - left;
    const int height = (Bounds.BY - 1) - top;
    const auto edgeX = [&](int t) { return left + width * t / columns; };
    const auto edgeY = [&](int t, int count) { return top + height * t / count; };

    int j = 0;
    for (const auto& w : Windows) {
        if (!w->HasOption(Tileable))
            continue;
        int x, y, count;
        if (j < shortTiles) {
            x = j / rows;
            y = j % rows;
            count = rows;
        } else {
            x = (j - shortTiles) / (rows + 1) + (columns - longColumns);
            y = (j - shortTiles) % (rows + 1);
            count = rows + 1;
        }
        Rect tile(edgeX(x), edgeY(y, count), edgeX(x + 1), edgeY(y + 1, count));
        tile.Grow(-1, -1);
        tile.AX += 1;
        tile.BY -= 1;
        w->SetBounds(tile);
        ++j;
    }
    ShowAll();
}

bool Desktop::IsAreaCovered(const Rect& rect) const
{
    for (const auto& w : Windows)
        if (w->Bounds.Grown(2, 2).Intersects(rect))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Group behaviour

void Desktop::Draw() {}

void Desktop::Redraw()
{
    // Only windows on screen: one whose background was never saved must not paint.
    for (const auto& w : Windows) {
        if (!w->HasState(Shown))
            continue;
        w->DrawParts(DmAll);
        w->Redraw();
    }
}

uint16_t Desktop::GetHelpCtx()
{
    if (Window* top = TopWindow()) {
        const uint16_t context = top->GetHelpCtx();
        if (context != 0)
            return context;
    }
    return HelpCtx;
}

// A window of the list destroyed by anyone but the desktop is forgotten, never
// destroyed twice.
void Desktop::Delete(View* child)
{
    const auto it = std::find_if(Windows.begin(), Windows.end(),
                                 [child](const std::unique_ptr<Window>& w) { return w.get() == child; });
    if (it != Windows.end()) {
        static_cast<void>(it->release());
        Windows.erase(it);
        child->Owner = nullptr;
        return;
    }
    Group::Delete(child);
}

bool Desktop::RaiseWindowUnder(Event& event)
{
    for (int i = WindowCount() - 2; i >= 0; --i) {
        Window* w = Windows[i].get();
        if (!w->ContainsPoint(event.Where) || !w->HasOption(Selectable))
            continue;
        BringToFront(i);
        ClearEvent(event);
        return true;
    }
    return false;
}

void Desktop::HandleEvent(Event& event)
{
    Group::HandleEvent(event);
    if (!Windows.empty()) {
        // A click on the uncovered part of a lower window raises it; the click itself
        // does not reach that window's controls.
        if (event.What == EvMouseDown && WindowCount() > 1 && ContainsPoint(event.Where) &&
            !TopWindow()->ContainsPoint(event.Where))
            RaiseWindowUnder(event);
        if (event.What != EvNothing)
            TopWindow()->HandleEvent(event);
    }
    if (event.What == EvCommand) {
        switch (event.Command) {
        case CmClose:
        case CmOK:
        case CmCancel:
            CloseTop();
            ClearEvent(event);
            break;
        case CmCascade:
            Cascade();
            ClearEvent(event);
            break;
        case CmTile:
            Tile();
            ClearEvent(event);
            break;
        case CmNextWindow:
            NextWindow();
            ClearEvent(event);
            break;
        default: break;
        }
    }
    if (event.IsKey(KbF6) || event.IsKey(KbAltF6)) {
        NextWindow();
        ClearEvent(event);
    }
}

uint16_t Desktop::ExecView(View* view)
{
    if (!view)
        return CmCancel;
    // An outer modal window (a dialog running a dialog) gives up its selection mark.
    Window* outer = dynamic_cast<Window*>(Group::TopView(this));
    if (outer == view)
        outer = nullptr;
    Deselect(outer);
    if (auto* window = dynamic_cast<Window*>(view); window && (window->WindowOptions & Window::StandardColours))
        window->Colours = ModalColours;
    bool deselectedTop = false;
    if (ModalDepth == 0 && !Windows.empty()) {
        Deselect(TopWindow());
        deselectedTop = true;
    }

    ++ModalDepth;
    view->LoadData();
    const uint16_t result = Group::ExecView(view);
    view->StoreData(view->EndState);
    --ModalDepth;

    // The run may have closed or opened windows: the top one now is the one marked.
    if (ModalDepth == 0 && deselectedTop)
        Reselect(TopWindow());
    Reselect(outer);
    return result;
}
