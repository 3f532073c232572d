// Start to first frame of a program's first window: the program is started on an X server of
// the benchmark's own (Xvfb, black root) and the clock stops when the first pixel of its first
// mapped window is no longer the root's black, read back from the server. A Qt hello-world window
// started the same way in the same run is the anchor, started just before each run of the program;
// the "ratio" counter is the median of the program's times over the median of the anchor's (goal:
// within 1.5). Medians, as a busy machine stretches a run now and then; "cpu_ratio" compares the
// processor time both had used by their first frames, which a busy machine stretches less.
#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    if (keepFd < 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The processor time of every thread of a process so far, from /proc/PID/task/*/schedstat.
double processorSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            if (FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long ns = 0;
                if (std::fscanf(f, "%llu", &ns) == 1)
                    total += static_cast<double>(ns) / 1e9;
                std::fclose(f);
            }
        }
        closedir(dir);
    }
    return total;
}

// An X server for the run, on the first free display it finds.
struct XServer {
    pid_t pid = -1;
    std::string display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    bool start() {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-br", "-screen", "0", "1366x768x24",
                     "-nolisten", "tcp"},
                    {}, fds[1]);
        close(fds[1]);
        char buf[16] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0)
            return false;
        display.assign(1, ':').append(buf, std::strcspn(buf, "\n"));
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return true;
    }
    ~XServer() {
        if (c)
            xcb_disconnect(c);
        stop(pid);
    }

    // Whether any pixel of a strip across the middle of the window has been drawn.
    bool drawn(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g)
            return false;
        const uint16_t width = g->width, height = g->height;
        std::free(g);
        auto* image = xcb_get_image_reply(c,
                                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0,
                                                        static_cast<int16_t>(height / 2), width, 1, ~0u),
                                          nullptr);
        if (!image)
            return false;
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        bool any = false;
        for (int i = 0; i < length && !any; ++i)
            any = data[i] != 0;
        std::free(image);
        return any;
    }

    // Seconds from starting the program to its first drawn window; negative when it failed. The
    // processor time the program had used by then, over all its threads, goes to *cpu: on a
    // busy machine it says more than the time on the clock.
    double firstFrame(const std::string& program, const std::string& home, double* cpu = nullptr) {
        const std::vector<std::string> env = {"DISPLAY=" + display,
                                              "QT_QPA_PLATFORM=xcb",
                                              "HOME=" + home,
                                              "XDG_CONFIG_HOME=" + home + "/.config",
                                              "XDG_DATA_HOME=" + home + "/.local/share",
                                              "XDG_CACHE_HOME=" + home + "/.cache",
                                              "XDG_RUNTIME_DIR=" + home + "/run"};
        while (auto* e = xcb_poll_for_event(c))
            std::free(e);
        const auto t0 = Clock::now();
        const pid_t child = spawn({program}, env);
        xcb_window_t mapped = 0;
        double result = -1;
        while (Clock::now() - t0 < std::chrono::seconds(30)) {
            while (auto* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped)
                    mapped = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
                std::free(e);
            }
            if (mapped && drawn(mapped)) {
                result = std::chrono::duration<double>(Clock::now() - t0).count();
                if (cpu)
                    *cpu = processorSeconds(child);
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return -1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        stop(child);
        return result;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_FirstWindow(benchmark::State& state, const char* name, const char* path) {
    XServer x;
    QTemporaryDir home;
    if (!x.start() || !home.isValid()) {
        state.SkipWithError("no X server (is xvfb installed?)");
        return;
    }
    const std::string dir = home.path().toStdString();
    // Once each first, so that both find the font and shader caches made.
    x.firstFrame(HELLO_WINDOW_PROGRAM, dir);
    x.firstFrame(path, dir);
    std::vector<double> hello, program, helloCpu, programCpu;
    for (auto _ : state) {
        double hc = 0, pc = 0;
        const double h = x.firstFrame(HELLO_WINDOW_PROGRAM, dir, &hc);
        const double p = x.firstFrame(path, dir, &pc);
        if (h < 0 || p < 0) {
            state.SkipWithError("a program showed no window");
            return;
        }
        hello.push_back(h);
        program.push_back(p);
        helloCpu.push_back(hc);
        programCpu.push_back(pc);
        state.SetIterationTime(p);
    }
    state.counters["hello_ms"] = median(hello) * 1000;
    state.counters["median_ms"] = median(program) * 1000;
    state.counters["ratio"] = median(program) / median(hello);
    // The same for the processor time used until the first frame.
    state.counters["cpu_ms"] = median(programCpu) * 1000;
    state.counters["cpu_ratio"] = median(programCpu) / median(helloCpu);
    state.SetLabel(name);
}
BENCHMARK_CAPTURE(BM_FirstWindow, quillo, "quillo", QUILLO_PROGRAM)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWindow, tallymere, "tallymere", TALLYMERE_PROGRAM)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWindow, salatrix, "salatrix", SALATRIX_PROGRAM)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWindow, lorestash, "lorestash", LORESTASH_PROGRAM)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWindow, carddrop, "carddrop", CARDDROP_PROGRAM)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

} // namespace
