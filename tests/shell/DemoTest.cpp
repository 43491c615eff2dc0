// The self-running demo: the .SRD file's layout, what a recording writes, replays
// that loop, pause and stop, the captions, and a replayed session reaching the
// recorded screen.
#include "tests/shell/ShellFixture.h"

#include "resfile/ResourceFile.h"
#include "shell/DemoFile.h"
#include "windows/HelpWindow.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Stream-buffer iterators copy the bytes untouched, spaces included. A file that cannot be opened
// gives an empty vector, so a missing file shows up as a failed comparison.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- the file -----------------------------------------------------------------------------

TEST(DemoFileFormat, RecordsAreTheStoredEventAndTheShiftByteAfterAnEighteenByteHeader)
{
    // The process id in the name keeps test programs running side by side in one directory off
    // each other's files.
    const std::string path = "demofile-" + std::to_string(getpid()) + ".SRD";
    DemoFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Write(Event::ForKey(0x2D00), ShiftAlt));
    ASSERT_TRUE(file.Write(Event::ForMouse(EvMouseDown, 1, 0x0102, 0x0304), 0));
    Event command = Event::ForCommand(1012, &file); // the argument is never stored
    ASSERT_TRUE(file.Write(command, 0x03));
    file.Close();

    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Each record is nine bytes: eight of event and one of shift state, with the words stored low
    // byte first. So 1012, which is 0x03F4, appears as F4 03, and x = 0x0102 as 02 01. With the
    // 18-byte header the three records make 45 bytes.
    const std::vector<uint8_t> expected = {
        'S',  'e',  'l',  'f',  ' ',  'R',  'u',  'n',  'n',  'i',  'n',  'g',  ' ',  'D',
        'e',  'm',  'o',  ' ',  0x10, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x08, // key Alt-X, Alt held
        0x01, 0x00, 0x01, 0x00, 0x02, 0x01, 0x04, 0x03, 0x00,                         // left press at (258, 772)
        0x00, 0x01, 0xF4, 0x03, 0x00, 0x00, 0x00, 0x00, 0x03,                         // command 1012
    };
    EXPECT_EQ(bytes, expected);

    ASSERT_TRUE(file.OpenForReplay(path));
    Event event;
    uint8_t shift = 0;
    ASSERT_TRUE(file.Read(event, shift));
    EXPECT_TRUE(event.IsKey(0x2D00));
    EXPECT_EQ(shift, ShiftAlt);
    ASSERT_TRUE(file.Read(event, shift));
    EXPECT_EQ(event.What, EvMouseDown);
    EXPECT_EQ(event.Where, (Point{0x0102, 0x0304}));
    ASSERT_TRUE(file.Read(event, shift));
    EXPECT_TRUE(event.IsCommand(1012));
    // The command was written with a pointer as its argument. The file holds four zero bytes
    // there, so a replay cannot bring back an address from the recording process.
    EXPECT_EQ(event.Info, nullptr);
    EXPECT_FALSE(file.Read(event, shift)) << "the end of the file";
    EXPECT_TRUE(event.IsCommand(1012)) << "a failed read leaves the event alone";
    ASSERT_TRUE(file.Rewind());
    ASSERT_TRUE(file.Read(event, shift));
    EXPECT_TRUE(event.IsKey(0x2D00)) << "the first record again, not the header";
    file.Close();
    std::remove(path.c_str());
}

TEST(DemoFileFormat, PartialRecordAtTheEndIsNotReplayed)
{
    const std::string path = "demopart-" + std::to_string(getpid()) + ".SRD";
    {
        // The inner block closes the stream, so the bytes are on file before the replay opens it.
        std::ofstream out(path, std::ios::binary);
        out << "Not the header 18c";
        // Twelve bytes: the first nine are a whole record for key 0x0061, the other three the
        // start of a second one. The second Read has to fail and not deliver a key made up from
        // the fragment.
        const uint8_t record[] = {0x10, 0, 0x61, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x62};
        out.write(reinterpret_cast<const char*>(record), sizeof record);
    }
    DemoFile file;
    ASSERT_TRUE(file.OpenForReplay(path)) << "the header is not checked";
    Event event;
    uint8_t shift = 0;
    ASSERT_TRUE(file.Read(event, shift));
    EXPECT_TRUE(event.IsKey(0x0061));
    EXPECT_FALSE(file.Read(event, shift));
    file.Close();
    std::remove(path.c_str());
    // The same object is used again after Close. Opening a file that is gone, and creating one in
    // a directory that does not exist, are reported by the return value.
    EXPECT_FALSE(file.OpenForReplay(path));
    EXPECT_FALSE(file.Create("no-such-directory/x.SRD"));
}

TEST(DemoFileFormat, ARecordingReplacesALinkPlantedAtItsNameInsteadOfFollowingIt)
{
    const std::string victim = "demovictim-" + std::to_string(getpid());
    const std::string path = "demolink-" + std::to_string(getpid()) + ".SRD";
    // The temporary stream closes at the end of this statement, so the target has its seven bytes
    // before the link to it is made.
    std::ofstream(victim, std::ios::binary) << "keep me";
    std::filesystem::create_symlink(victim, path);
    DemoFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Write(Event::ForKey(0x2D00), 0));
    file.Close();
    EXPECT_EQ(ReadBytes(victim), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // One header and one record, 18 + 9 = 27 bytes, in a regular file that has taken the link's
    // place.
    EXPECT_EQ(ReadBytes(path).size(), static_cast<size_t>(DemoFile::HeaderSize + DemoFile::RecordSize));
    std::remove(path.c_str());
    std::remove(victim.c_str());
}

// --- recording and replay ---------------------------------------------------------------

class DemoTest : public AppTest {
protected:
    // Writes NAME.SRD with the records.
    void WriteDemo(const std::vector<std::pair<Event, uint8_t>>& records)
    {
        // The file is not closed by name; it has to be complete when this object goes out of
        // scope, because the tests replay it right afterwards. A failing ASSERT leaves this helper
        // only, and the calling test goes on.
        DemoFile file;
        ASSERT_TRUE(file.Create(Name + ".SRD"));
        for (const auto& [event, shift] : records)
            ASSERT_TRUE(file.Write(event, shift));
    }
    std::vector<uint16_t> HandledKeys() const
    {
        // Handled is filled by the main loop's HandleEvent, so keys that a menu or a modal view
        // took for itself are missing here.
        std::vector<uint16_t> keys;
        for (const Event& event : App->Handled)
            if (event.What == EvKeyDown)
                keys.push_back(event.KeyCode);
        return keys;
    }
};

TEST_F(DemoTest, RecordingWritesEveryFetchedEventButTheEmptyOnes)
{
    Args({"/record"});
    App->Key('a');
    // Three idle calls with no input. They must leave no trace in the file, or the count of eight
    // below would not hold.
    App->Pass(3);
    App->Key(KbF10);
    App->Key(KbEsc);
    App->Step([] { Events().InjectMouse(1, 100, 200); });
    App->Key(0x1000, ShiftAlt);
    App->Key(KbAltX, ShiftAlt);
    Start();
    EXPECT_EQ(App->DemoMode, KitApplication::DemoRecord);
    RunApp();
    App.reset(); // closes the file

    DemoFile file;
    ASSERT_TRUE(file.OpenForReplay(Name + ".SRD"));
    std::vector<Event> events;
    std::vector<uint8_t> shifts;
    Event event;
    uint8_t shift = 0;
    while (file.Read(event, shift)) {
        events.push_back(event);
        shifts.push_back(shift);
    }
    // The posted commands are recorded where they were fetched.
    ASSERT_EQ(events.size(), 8u);
    // Five keys, one mouse press and two commands make the eight. F10 and Alt-X each post a
    // command, which is fetched ahead of further input and so stands directly after its key.
    EXPECT_TRUE(events[0].IsKey('a'));
    EXPECT_TRUE(events[1].IsKey(KbF10));
    EXPECT_TRUE(events[2].IsCommand(CmMenu));
    EXPECT_TRUE(events[3].IsKey(KbEsc));
    EXPECT_EQ(events[4].What, EvMouseDown);
    EXPECT_EQ(events[4].Where, (Point{100, 200}));
    EXPECT_TRUE(events[5].IsKey(0x1000));
    EXPECT_EQ(shifts[5], ShiftAlt);
    EXPECT_TRUE(events[6].IsKey(KbAltX));
    EXPECT_TRUE(events[7].IsCommand(CmQuitKey));
    for (const Event& recorded : events)
        EXPECT_NE(recorded.What, EvNothing);
}

TEST_F(DemoTest, ReplayedToItsEndTheDemoStartsAgainAtItsFirstRecord)
{
    WriteDemo({{Event::ForKey('a'), 0}, {Event::ForKey('b'), 0}, {Event::ForKey('c'), 0}});
    Args({"PLAY"});
    // Without this the used-up script would inject an Esc and post CmQuit, ending the replay by
    // itself.
    App->QuitWhenDone = false;
    // During a replay one step goes with one replayed event. The seven passes cover a b c a b c a,
    // and the step that injects Esc goes with the next b, so eight letters precede Esc in the
    // expected list.
    App->Pass(7);
    App->Step([] { Events().InjectKey(KbEsc); }); // the user stops it
    App->Pass();
    // With QuitWhenDone off nothing else ends the main loop, so the test posts CmQuit itself,
    // after seeing that Esc turned the replay off.
    App->Step([this] {
        EXPECT_EQ(App->DemoMode, KitApplication::DemoOff);
        Event quit = Event::ForCommand(CmQuit);
        App->PutEvent(quit);
    });
    RunApp();
    EXPECT_EQ(HandledKeys(), (std::vector<uint16_t>{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', KbEsc}));
}

TEST_F(DemoTest, ReplayDropsTheUsersInputButEscStopsItAndIsAnOrdinaryEsc)
{
    WriteDemo({{Event::ForKey('a'), 0}, {Event::ForKey('b'), 0}});
    Args({"play"});
    App->QuitWhenDone = false;
    App->Step([] { Events().InjectKey('x'); }); // dropped
    App->Pass();
    App->Step([] { Events().InjectKey(KbEsc); });
    App->Key('y'); // after the replay: the user's own key
    App->Step([this] {
        Event quit = Event::ForCommand(CmQuit);
        App->PutEvent(quit);
    });
    RunApp();
    const std::vector<uint16_t> keys = HandledKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 'x'), 0);
    // Guards the index below: size() - 2 is unsigned and would wrap around with fewer than two
    // keys. How many replayed letters came before Esc is left open.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], KbEsc);
    EXPECT_EQ(keys.back(), 'y');
}

TEST_F(DemoTest, DemoPausesAfterKeysAndMouseMovesAndPlayDoesNot)
{
    // The list ends as a recording of Alt-X does, with the key followed by the command it posted.
    // On replay both are fetched again.
    const std::vector<std::pair<Event, uint8_t>> records = {
        {Event::ForKey('a'), 0},           {Event::ForMouse(EvMouseMove, 0, 50, 60), 0}, {Event::ForCommand(1500), 0},
        {Event::ForKey(KbAltX), ShiftAlt}, {Event::ForCommand(CmQuitKey), ShiftAlt},
    };
    struct Case {
        std::vector<std::string> args;
        uint64_t pausedMs;
    };
    // In DEMO mode the two keys cost 500 ms each and the mouse move 50, together 1050; the two
    // commands cost nothing. When PLAY is given as well, it wins and there are no pauses.
    const Case cases[] = {
        {{"DEMO"}, 500 + 50 + 500},
        {{"DEMO", "PLAY"}, 0},
        {{"/Play"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() == 1 ? c.args[0] : "DEMO PLAY");
        // The old application goes first, since the demo file it replayed is about to be written
        // again under the same name.
        NewApp();
        WriteDemo(records);
        Args(c.args);
        App->QuitWhenDone = false;
        Start();
        EXPECT_NE(App->DemoMode, KitApplication::DemoOff);
        // The clock is virtual, so the difference is exactly the time the replay waited, whatever
        // the speed of the machine.
        const uint64_t before = Clock.NowMs();
        EXPECT_EQ(App->Run(), 1) << "the recorded Alt-X ends the replay";
        EXPECT_EQ(Clock.NowMs() - before, c.pausedMs);
        EXPECT_EQ(Events().MouseX(), 50) << "the replayed mouse moves the pointer";
        EXPECT_EQ(Events().MouseY(), 60);
    }
}

TEST_F(DemoTest, ReplayWithoutADemoFileOrWithoutRecordsRunsNormally)
{
    Args({"PLAY"});
    Start();
    EXPECT_EQ(App->DemoMode, KitApplication::DemoOff) << "no file";

    NewApp();
    WriteDemo({});
    Args({"DEMO"});
    // This key is the user's, not a recorded one. It is handled only because the replay gives up
    // at its first read; starting again at the first record would find nothing for ever.
    App->Key('q');
    Start();
    EXPECT_EQ(App->DemoMode, KitApplication::DemoWithPauses);
    RunApp();
    EXPECT_EQ(App->DemoMode, KitApplication::DemoOff) << "a file without records ends the replay";
    EXPECT_EQ(HandledKeys(), (std::vector<uint16_t>{'q'}));
}

TEST_F(DemoTest, RecordingThatCannotBeCreatedIsLeftOut)
{
    // Must be set before Start, as the recording is created while the application is built. The
    // failure leaves the demo mode off, and the application still comes up.
    App->Stem = "no-such-directory/demo";
    Args({"RECORD"});
    Start();
    EXPECT_EQ(App->DemoMode, KitApplication::DemoOff);
}

// --- captions ---------------------------------------------------------------------------

TEST_F(DemoTest, AltF10TakesACaptionThatEscRemoves)
{
    Args({"RECORD"});
    std::vector<uint8_t> before;
    // Taken from an idle call, when the first screen is drawn. The picture is compared with the
    // one after Esc, so nothing else on the screen may change in between.
    App->Step([&] { before = Gfx().Screen().Pixels; });
    App->Key(KbAltF10, ShiftAlt);
    App->Key('H');
    App->Key('i');
    App->Key('!');
    App->Key(KbBack);
    // The text is now "Hi1": the '!' was erased and the low byte 0x31 gives the '1'. That makes
    // three cells of 8 pixels from x = 34, and the fourth must be blank again.
    App->Key(0x0231); // '1' with its scan code
    App->Step([] {
        // The box (30, 231)-(609, 247) on the 640 x 480 screen (479 / 2 = 239): outline
        // 15, inside 0, the text from (34, 233).
        EXPECT_EQ(Pixel(30, 240), 15);
        EXPECT_EQ(Pixel(609, 231), 15);
        EXPECT_EQ(Pixel(300, 247), 15);
        EXPECT_EQ(Pixel(300, 246), 0);
        EXPECT_EQ(Pixel(29, 240), GraphicsAppColours[1]);
        int lit = 0;
        for (int y = 233; y < 247; ++y)
            for (int x = 34; x < 34 + 3 * 8; ++x)
                lit += Pixel(x, y) == 15;
        EXPECT_GT(lit, 20) << "three characters drawn";
        int after = 0;
        for (int y = 233; y < 247; ++y)
            for (int x = 34 + 3 * 8; x < 34 + 4 * 8; ++x)
                after += Pixel(x, y) != 0;
        EXPECT_EQ(after, 0) << "the erased fourth character";

        Shot("caption");
    });
    App->Key(KbEsc);
    App->Step([&] { EXPECT_EQ(Gfx().Screen().Pixels, before) << "the screen under the caption is back"; });
    RunApp();
    // While a caption is being typed the delay is 0; leaving it must put the normal value back, or
    // later keys of a demo would no longer pause.
    EXPECT_EQ(App->KeyDelay, KitApplication::KeyDelayMs);
}

TEST_F(DemoTest, CaptionRefusesCharactersPastTheBoxAndDemoWaitsToLetItBeRead)
{
    std::vector<std::pair<Event, uint8_t>> records = {{Event::ForKey(KbAltF10), ShiftAlt}};
    // More than the box takes. From x = 34 with 8 pixels a character, 71 end at x = 601, and a
    // 72nd would run to 609, the outline. The other nine are refused and add no reading time, so
    // the sum below is 5560 ms.
    for (int i = 0; i < 80; ++i)
        records.push_back({Event::ForKey('W'), 0});
    records.push_back({Event::ForKey(KbEsc), 0});
    records.push_back({Event::ForKey(KbAltX), ShiftAlt});
    records.push_back({Event::ForCommand(CmQuitKey), ShiftAlt});
    WriteDemo(records);
    Args({"DEMO"});
    App->QuitWhenDone = false;
    Start();
    const uint64_t before = Clock.NowMs();
    EXPECT_EQ(App->Run(), 1);
    // Keys inside the caption pause nothing (KeyDelay 0); 71 characters fit; then
    // 60 ms a character and 300 ms to read it; the Alt-F10 and Alt-X keys 500 each.
    EXPECT_EQ(Clock.NowMs() - before, 500u + 60u * 71u + 300u + 500u);
}

// --- a replay reaches the recorded screen -------------------------------------------------

TEST_F(DemoTest, ReplayedSessionEndsOnTheRecordedScreen)
{
    // Only the recording run is given this script. The replay has to get to the same screen from
    // the file alone.
    const auto session = [](TestApp& app) {
        app.Key(KbF10);
        app.Key(KbRight);
        app.Key(KbRight);
        app.Key(KbEnter); // Help opens
        app.Key(KbEnter); // Contents
        app.Pass(2);
        app.Key(KbPgDn);
        app.Key(KbDown);
        app.Click(500, 300);
        app.Key(KbF10);
        app.Key(KbEnter); // File opens
        app.Key(KbEsc);   // and closes with the menu
        app.Key(KbAltX, ShiftAlt);
    };
    Args({"RECORD"});
    session(*App);
    EXPECT_EQ(RunApp(), 1);
    // A copy, because the screen is cleared and drawn again before the comparison. The help window
    // must still be on top here, which shows that the keys went where the script meant them to.
    const std::vector<uint8_t> recorded = Gfx().Screen().Pixels;
    Shot("recorded");
    ASSERT_NE(dynamic_cast<HelpWindow*>(TheDesktop->TopWindow()), nullptr);
    // Closes the recording, so that the file is complete before the second application replays it.
    App.reset();

    NewApp();
    Args({"PLAY"});
    App->QuitWhenDone = false;
    // Wipes the picture of the first run, which could otherwise pass for the result of the replay.
    Gfx().ClearDevice();
    EXPECT_EQ(RunApp(), 1);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole screens of bytes.
    EXPECT_TRUE(Gfx().Screen().Pixels == recorded) << "the replay ends on another screen";
}

// Every descriptor open on the file carries close-on-exec: the simulator and the
// DOS shell do not inherit the demo file or the resource file.
bool OpenOnlyCloseOnExec(const std::string& path, int& found)
{
    found = 0;
    // The links in /proc/self/fd name resolved paths, so the path is resolved too before
    // comparing. canonical throws when the file does not exist.
    const std::filesystem::path target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // An entry that cannot be read gives an empty path, which does not match and is passed
        // over.
        if (std::filesystem::read_symlink(entry.path(), error) != target)
            continue;
        ++found;
        const int fd = std::stoi(entry.path().filename().string());
        if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC))
            return false;
    }
    // Also reached when no descriptor matched, which is why the callers check the count as well.
    return true;
}

TEST(OpenFiles, TheDemoAndTheResourceFileAreClosedOnExec)
{
    const std::string demoPath =
        std::filesystem::temp_directory_path() / ("vel52-cloexec-" + std::to_string(getpid()) + ".SRD");
    int found = 0;
    {
        DemoFile demo;
        ASSERT_TRUE(demo.Create(demoPath));
        EXPECT_TRUE(OpenOnlyCloseOnExec(demoPath, found));
        EXPECT_EQ(found, 1);
        demo.Close();
        ASSERT_TRUE(demo.OpenForReplay(demoPath));
        EXPECT_TRUE(OpenOnlyCloseOnExec(demoPath, found));
        EXPECT_EQ(found, 1);
        // A second reader on the same file while the demo still has it open, hence two
        // descriptors. This covers the way resource files are opened without needing a real one.
        FileSource source(demoPath);
        ASSERT_TRUE(source.Valid());
        EXPECT_TRUE(OpenOnlyCloseOnExec(demoPath, found));
        EXPECT_EQ(found, 2);
    }
    std::filesystem::remove(demoPath);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
