// The lone Alt: the kit opens the menu bar when the shift byte shows Alt pressed
// and released with no input in between. The key map must make only a lone Alt
// look so; an Alt used for something the program never sees (Alt-Enter, the
// window manager's Alt-Tab, the focus gone) must not. Each case plays SDL's events
// into a key map and watches its shift byte with the kit's rule.
#include "platform/display/EventDriver.h"
#include "platform/display/KeyMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The kit's rule (KitApplication::HandleAltKeys) over what the key map gives.
class MenuWatch {
public:
    // Input reached the program (a key, a mouse event), with this shift byte.
    void Input(uint8_t shift)
    {
        used_ = true;
        down_ = (shift & ShiftAlt) != 0;
    }
    // The program looked with nothing to fetch.
    void Idle(uint8_t shift)
    {
        const bool held = (shift & ShiftAlt) != 0;
        if (down_ && !used_ && !held)
            ++opened_;
        if (!down_ && held)
            used_ = false;
        down_ = held;
    }
    int Opened() const { return opened_; }

private:
    bool down_ = false;
    bool used_ = false;
    int opened_ = 0;
};

class Player {
public:
    void Press(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod, const char* text = nullptr)
    {
        Play(Key(SDL_KEYDOWN, scancode, sym, mod));
        if (text) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::strncpy(e.text.text, text, sizeof e.text.text - 1);
            Play(e);
        }
    }
    void Release(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) { Play(Key(SDL_KEYUP, scancode, sym, mod)); }
    void AltDown(bool repeat = false)
    {
        SDL_Event e = Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
        e.key.repeat = repeat ? 1 : 0;
        Play(e);
    }
    void AltUp() { Release(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE); }
    // Alt-Enter as the window takes it: the key map sees the press, the program not.
    void AltEnter()
    {
        AltDown();
        map.TakenByWindow(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
        watch.Idle(map.ProgramShiftState());
        Release(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
        AltUp();
    }
    void Click()
    {
        map.Interrupt();
        Mouse();
    }
    void Mouse()
    {
        map.InputDelivered();
        watch.Input(map.ProgramShiftState());
    }
    void Grab() // another client takes the keyboard
    {
        map.Interrupt();
        watch.Idle(map.ProgramShiftState());
    }
    void FocusLost()
    {
        map.Reset();
        watch.Idle(map.ProgramShiftState());
    }
    void FocusGained(uint16_t mod)
    {
        map.FocusGained(mod);
        watch.Idle(map.ProgramShiftState());
    }

    KeyMap map;
    MenuWatch watch;

private:
    static SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod)
    {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    void Play(const SDL_Event& e)
    {
        const std::vector<KeyMap::Key> keys = map.Translate(e);
        for (const KeyMap::Key& k : keys)
            watch.Input(k.Shift);
        if (keys.empty())
            watch.Idle(map.ProgramShiftState());
    }
};

struct AltCase {
    const char* Name;
    std::function<void(Player&)> Play;
    int MenuOpenings;
};

void LoneAlt(Player& p)
{
    p.AltDown();
    p.AltUp();
}

void AltX(Player& p)
{
    p.AltDown();
    p.Press(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x");
    p.Release(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
    p.AltUp();
}

TEST(LoneAlt, OnlyAnAltPressedAndReleasedAloneOpensTheMenu)
{
    const AltCase cases[] = {
        {"a lone Alt", LoneAlt, 1},
        {"a lone Alt held until it repeats",
         [](Player& p) {
             p.AltDown();
             p.AltDown(true);
             p.AltUp();
         },
         1},
        {"Alt-X", AltX, 0},
        {"Alt-Enter, the window's full screen", [](Player& p) { p.AltEnter(); }, 0},
        {"Alt and Shift, the desktop's layout switch",
         [](Player& p) {
             p.AltDown();
             p.Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LALT | KMOD_LSHIFT);
             p.Release(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LALT);
             p.AltUp();
         },
         0},
        {"Alt while Shift is held",
         [](Player& p) {
             p.Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
             p.Press(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LSHIFT | KMOD_LALT);
             p.Release(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LSHIFT);
             p.Release(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE);
         },
         0},
        {"Alt with a click",
         [](Player& p) {
             p.AltDown();
             p.Click();
             p.AltUp();
         },
         0},
        {"Alt-Tab, the window manager's switch back to this window",
         [](Player& p) {
             p.AltDown();
             p.Grab();
             p.AltUp(); // SDL finds the key up when the grab ends
         },
         0},
        {"Alt-Tab to another window",
         [](Player& p) {
             p.AltDown();
             p.Grab();
             p.FocusLost();
         },
         0},
        {"the focus gone while Alt is held",
         [](Player& p) {
             p.AltDown();
             p.FocusLost();
         },
         0},
        {"Alt held when the focus comes back",
         [](Player& p) {
             p.FocusGained(KMOD_LALT);
             p.AltDown(); // SDL's own press for the key it finds down
             p.AltUp();
         },
         0},
        {"the focus back after SDL's press of the held Alt",
         [](Player& p) {
             p.AltDown();
             p.FocusGained(KMOD_LALT);
             p.AltUp();
         },
         0},
        // What was used stays used for one Alt only.
        {"a lone Alt after Alt-Enter",
         [](Player& p) {
             p.AltEnter();
             LoneAlt(p);
         },
         1},
        {"a lone Alt after Alt-Enter and a mouse move",
         [](Player& p) {
             p.AltEnter();
             p.Mouse();
             LoneAlt(p);
         },
         1},
        {"a lone Alt after Alt-Enter and a key",
         [](Player& p) {
             p.AltEnter();
             p.Press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a");
             p.Release(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
             LoneAlt(p);
         },
         1},
        {"a lone Alt after Alt-X",
         [](Player& p) {
             AltX(p);
             LoneAlt(p);
         },
         1},
        {"a lone Alt after the switch and a click back",
         [](Player& p) {
             p.AltDown();
             p.FocusLost();
             p.Click();
             LoneAlt(p);
         },
         1},
        {"two lone Alts",
         [](Player& p) {
             LoneAlt(p);
             LoneAlt(p);
         },
         2},
    };
    for (const AltCase& c : cases) {
        Player player;
        c.Play(player);
        EXPECT_EQ(player.watch.Opened(), c.MenuOpenings) << c.Name;
    }
}

// The Alt kept for the program is the program's alone: the keyboard's state says
// what is held, and a key after it carries the byte of its moment.
TEST(LoneAlt, TheKeptAltIsNotTheKeyboardsState)
{
    Player p;
    p.AltEnter();
    EXPECT_EQ(p.map.ShiftState() & ShiftAlt, 0);
    EXPECT_EQ(p.map.ProgramShiftState() & ShiftAlt, ShiftAlt) << "until the next input";
    p.Press(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    const std::vector<KeyMap::Key> keys = p.map.Translate([] {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, "a", sizeof e.text.text - 1);
        return e;
    }());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].Shift & ShiftAlt, 0);
    EXPECT_EQ(p.map.ProgramShiftState() & ShiftAlt, 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
