// A PostgreSQL server of the test's own, from Debian's postgresql-15 packages:
// initdb into a fresh scratch directory, started with pg_ctl, its Unix socket in
// that directory and no TCP listener; run as the postgres user when the test
// runs as root (initdb and the server refuse root). Stopped (immediately) and
// removed with the object by a keeper process, which also does so when the test
// process ends any other way (a crash, SIGKILL at a timeout): it waits for the
// end of a pipe only the test process holds.
// Used by the record tests and by bench-production.
#pragma once

#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace recordtest {

inline const std::string PostgresBin = "/usr/lib/postgresql/15/bin";

class PostgresServer {
public:
    struct Settings {
        bool Durable = false;      // fsync on, as a bench's server runs; off makes tests quicker
        bool PasswordRole = false; // the role "bench" logs in with a password (scram-sha-256)
    };

    static bool Installed() { return ::access((PostgresBin + "/initdb").c_str(), X_OK) == 0; }

    explicit PostgresServer(Settings settings) : settings_(settings)
    {
        if (!Installed()) {
            error_ = "the PostgreSQL 15 server binaries are not installed (" + PostgresBin + ")";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "vel52-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error_ = "no scratch directory";
            return;
        }
        dir_ = pattern;
        StartKeeper();
        if (::geteuid() == 0) {
            passwd* user = ::getpwnam("postgres");
            if (!user || ::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
                error_ = "no postgres user to run the server as";
                return;
            }
            superuser_ = "postgres";
        } else {
            passwd* user = ::getpwuid(::geteuid());
            superuser_ = user ? user->pw_name : "postgres";
        }
        if (Command({PostgresBin + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-E", "UTF8", "--locale=C",
                     "--no-sync", "-U", superuser_}) != 0) {
            error_ = "initdb failed: " + Slurp(dir_ + "/command.log");
            return;
        }
        Configure();
        if (!Start())
            return;
    }

    ~PostgresServer()
    {
        Stop();
        if (keeperPipe_ >= 0) {
            ::close(keeperPipe_);
            int status = 0;
            while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return running_; }
    const std::string& Error() const { return error_; }
    const std::string& SocketDirectory() const { return dir_; }
    const std::string& Superuser() const { return superuser_; }

    // The connection string of a database on this server (as the superuser,
    // or as `user`).
    std::string ConnInfo(const std::string& database, const std::string& user = {}) const
    {
        return "host=" + dir_ + " dbname=" + database + " user=" + (user.empty() ? superuser_ : user);
    }

    bool Start()
    {
        if (Command({PostgresBin + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "60",
                     "start"}) != 0) {
            error_ = "the server did not start: " + Slurp(dir_ + "/server.log");
            return false;
        }
        std::ifstream pidFile(dir_ + "/data/postmaster.pid");
        pid_t pid = 0;
        pidFile >> pid;
        postmaster_ = pid;
        running_ = true;
        return true;
    }

    // An immediate stop (as a crash or a pulled cable looks to the clients).
    void Stop()
    {
        if (!running_)
            return;
        Command({PostgresBin + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "-t", "60", "stop"});
        running_ = false;
        postmaster_ = 0;
    }

    // psql's output of one command as the superuser (unaligned, tuples only).
    std::string Sql(const std::string& database, const std::string& sql, int* status = nullptr)
    {
        int code = Command({PostgresBin + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-U",
                            superuser_, "-d", database, "-c", sql});
        if (status)
            *status = code;
        std::string out = Slurp(dir_ + "/command.log");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // A fresh database for one test; its name.
    std::string NewDatabase()
    {
        std::string name = "t" + std::to_string(++databases_);
        Sql("postgres", "CREATE DATABASE " + name);
        return name;
    }

private:
    void Configure()
    {
        std::ofstream conf(dir_ + "/data/postgresql.conf", std::ios::app);
        conf << "listen_addresses = ''\nunix_socket_directories = '" << dir_ << "'\n"
             << "max_connections = 60\nshared_buffers = 16MB\n"
             << (settings_.Durable ? "" : "fsync = off\n"); // an immediate stop keeps what was committed
        if (settings_.PasswordRole) {
            std::string hba = Slurp(dir_ + "/data/pg_hba.conf");
            std::ofstream out(dir_ + "/data/pg_hba.conf", std::ios::trunc);
            out << "local all bench scram-sha-256\n" << hba;
        }
    }

    // The command's output (both streams) goes to command.log; as the postgres
    // user when we are root. Its exit status, or -1.
    int Command(std::vector<std::string> words)
    {
        if (::geteuid() == 0)
            words.insert(words.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
        using testsupport::ChildStream;
        // The postgres user may not enter the test's working directory.
        testsupport::ChildProcess command(words, testsupport::ChildOptions()
                                                     .Directory(dir_)
                                                     .In(ChildStream::Null())
                                                     .Out(ChildStream::File(dir_ + "/command.log"))
                                                     .Err(ChildStream::SameAsOutput()));
        const std::optional<int> code = command.WaitFor(std::chrono::minutes(2));
        return code && *code >= 0 ? *code : -1;
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A child that blocks reading a pipe whose writing end only this process
    // holds (close-on-exec keeps it out of the programs the tests start); at its
    // end, however this process ended, the child stops the server at once and
    // removes the directory. Its commands are made before the fork.
    void StartKeeper()
    {
        std::string stop = PostgresBin + "/pg_ctl -D '" + dir_ + "/data' -m immediate -w -t 60 stop >/dev/null 2>&1";
        if (::geteuid() == 0)
            stop = "/usr/sbin/runuser -u postgres -- " + stop;
        std::string script = stop + "; rm -rf '" + dir_ + "'";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        keeper_ = ::fork();
        if (keeper_ == 0) {
            ::setsid(); // out of the test's process group: a signal to the group leaves it to clean up
            ::close(ends[1]);
            char byte = 0;
            while (::read(ends[0], &byte, 1) != 0 && errno == EINTR) {
            }
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(ends[0]);
        if (keeper_ < 0)
            ::close(ends[1]);
        else
            keeperPipe_ = ends[1];
    }

    Settings settings_;
    std::string dir_;
    std::string superuser_;
    std::string error_;
    bool running_ = false;
    pid_t postmaster_ = 0;
    int databases_ = 0;
    pid_t keeper_ = -1;
    int keeperPipe_ = -1; // its writing end
};

} // namespace recordtest
