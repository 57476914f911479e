#!/usr/bin/env python3
"""Whole-process benchmark of tokbell against four baselines written for it, side by side on one display.

Programs: a bare GTK 3 window painting tokbell's red; the same window drawing the woodblock with librsvg and the
merit line with Pango in the CJK font; the home screen written with GTK's own widgets and two prerolled
GStreamer players, whose press counts, knocks, starts the chant and bounces the woodblock as tokbell's does (so
its CPU per press is the floor of the same repaint the ordinary way); the floor, the bare window set up as
tokbell sets up its own (a non-unique GtkApplication on the session bus, the GL probe off, a drawing area added
to the shown window and an empty library loaded); and tokbell. Every program runs on the same warm Xvfb
(-noreset, a warm-up client first, so no run pays for the display's first-client work), with a private session
bus and a private PulseAudio server with a null sink, in interleaved order within each run.

For each program and run: time from exec to the first frame that shows the body's red (taken from the X
server's damage events), peak resident memory after five presses on the woodblock, CPU in an idle period,
and CPU per press above the steady state after a first press (which starts the looping chant, so the chant's
playback is not counted as the presses' work), in all and on the main thread alone; for the two programs that
bounce the woodblock, tokbell and the plain widgets, also the frames per bounce and the time from the press to
the bounce's last frame. A frame is a drawing request that damaged the program's window, as the X server
reports it through its damage extension; a press is when the server took it (an XInput 2 raw event); a
bounce is the run of frames a press starts, until the window stays still for a while. Prints every run, then medians with spreads and tokbell's ratio to each baseline.
Prints figures; never fails on them.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(REPO, "assets")
BRAND_RED = "842029"
PRESSES = 5
PRESS_GAP = 1.2  # seconds: a bounce and its knock are long over by the next press
PRESS_AT = (640, 380)  # inside the 100x100 woodblock in the middle of the body, for tokbell and the plain screen
BOUNCE_QUIET = 0.25  # seconds without a frame that end a bounce: many frame periods, far below PRESS_GAP


def build(workdir):
    """Compiles the baselines and the frame watcher with the system's libraries."""
    def flags(*modules):
        return subprocess.run(["pkg-config", "--cflags", "--libs", *modules], check=True, capture_output=True,
                              text=True).stdout.split()
    built = {}
    for name, modules in [("bare_window", ["gtk+-3.0"]), ("picture_text_window", ["gtk+-3.0", "librsvg-2.0"]),
                          ("plain_widgets_home", ["gtk+-3.0", "gstreamer-1.0"]), ("application_floor", ["gtk+-3.0"]),
                          ("frame_watch", ["x11", "xdamage", "xi"])]:
        built[name] = os.path.join(workdir, name)
        subprocess.run(["cc", "-O2", os.path.join(HERE, name + ".c"), "-o", built[name]] + flags(*modules),
                       check=True)
    built["empty_library"] = os.path.join(workdir, "libempty_library.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", os.path.join(HERE, "empty_library.c"), "-o",
                    built["empty_library"]], check=True)
    return built


def read_line(stream, limit):
    """One line of a child's pipe, or None once `limit` seconds passed."""
    import select
    ready, _, _ = select.select([stream], [], [], limit)
    return stream.readline().decode().strip() if ready else None


class FrameWatch:
    """The frame watcher of one run: when the window first showed the body's red, and when each later frame
    and each press reached the X server, on the clock of time.monotonic_ns()."""

    def __init__(self, tool, env):
        # The body's bottom left is red from the first complete frame of every program.
        self.process = subprocess.Popen([tool, "2", "-3", BRAND_RED], env=env, stdout=subprocess.PIPE)
        if read_line(self.process.stdout, 30) != "ready":
            self.process.kill()
            sys.exit("process_bench: the frame watcher did not start")
        self.first = None
        self.frames = []
        self.presses = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            fields = line.decode().split()
            with self.changed:
                if fields[0] == "first":
                    self.first = (int(fields[1]), fields[2])
                elif fields[0] == "frame":
                    self.frames.append(int(fields[1]))
                elif fields[0] == "press":
                    self.presses.append(int(fields[1]))
                self.changed.notify_all()

    def first_frame(self, limit):
        """(time, window id) of the first red frame, or None once `limit` seconds passed."""
        with self.changed:
            self.changed.wait_for(lambda: self.first is not None, limit)
            return self.first

    def press_count(self):
        with self.changed:
            return len(self.presses)

    def press(self, index, limit):
        """When the server took press number `index` (from 0), or None once `limit` seconds passed."""
        with self.changed:
            self.changed.wait_for(lambda: len(self.presses) > index, limit)
            return self.presses[index] if len(self.presses) > index else None

    def bounce(self, pressed):
        """The frames of the bounce a press at `pressed` started: its first frame before the next press, and the
        frames after it until the first pause of BOUNCE_QUIET."""
        with self.changed:
            frames = [at for at in self.frames if pressed <= at < pressed + PRESS_GAP * 1e9]
        bounce = []
        for at in frames:
            if bounce and at - bounce[-1] > BOUNCE_QUIET * 1e9:
                break
            bounce.append(at)
        return bounce

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.reader.join()


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0",
                             "1920x1080x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = read_line(os.fdopen(read_end, "rb"), 60)
    if not number:
        xvfb.kill()
        sys.exit("process_bench: Xvfb did not start")
    return xvfb, ":" + number


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    address = read_line(bus.stdout, 30)
    if not address:
        bus.kill()
        sys.exit("process_bench: no session bus")
    return bus, address


def start_sound_server(workdir):
    """A PulseAudio server of our own with one null sink, as the desktop's default output."""
    folder = os.path.join(workdir, "pulse")
    os.makedirs(folder, mode=0o700)
    socket = os.path.join(folder, "native")
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=folder)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    server = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                               "--disable-shm=yes", "--realtime=no", "--high-priority=no",
                               "--load=module-null-sink sink_name=bench",
                               "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: os.path.exists(socket), 30):
        server.kill()
        sys.exit("process_bench: PulseAudio did not start")
    time.sleep(0.2)  # the socket file appears just before the server listens on it
    return server, "unix:" + socket


def wait_for(condition, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def cpu_seconds(pid, main_thread_only=False):
    """CPU time of all the process's threads (or of its main thread) so far, at the scheduler's nanosecond
    resolution."""
    total = 0
    for task in [str(pid)] if main_thread_only else os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def measure(name, command, tools, environment, seconds, presses):
    home = tempfile.mkdtemp(prefix="tokbell-bench-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(environment, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=runtime)
    watcher = FrameWatch(tools["frame_watch"], env)
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {"name": name}
    try:
        seen = watcher.first_frame(60)
        if not seen:
            print(f"  {name}: no red frame within 60 s", file=sys.stderr)
            return None
        at, window = seen
        result["startup_ms"] = (at - started) / 1e6
        time.sleep(1)  # start-up work after the first frame (sounds, icon) settles
        before = cpu_seconds(process.pid)
        time.sleep(seconds)
        idle_rate = (cpu_seconds(process.pid) - before) / seconds
        result["idle_cpu_pct"] = 100 * idle_rate

        if presses:
            def press():
                """When the X server took the press, or None when it never told."""
                index = watcher.press_count()
                subprocess.run(["xdotool", "mousemove", "--window", window, str(PRESS_AT[0]), str(PRESS_AT[1]),
                                "click", "1"], env=env, check=True)
                pressed = watcher.press(index, 10)
                time.sleep(PRESS_GAP)
                return pressed

            press()  # starts the chant, which then plays on
            before = cpu_seconds(process.pid)
            main_before = cpu_seconds(process.pid, True)
            time.sleep(seconds)
            playing_rate = (cpu_seconds(process.pid) - before) / seconds
            main_playing_rate = (cpu_seconds(process.pid, True) - main_before) / seconds
            result["playing_cpu_pct"] = 100 * playing_rate
            before = cpu_seconds(process.pid)
            main_before = cpu_seconds(process.pid, True)
            began = time.monotonic()
            pressed = [press() for _ in range(PRESSES - 1)]
            took = time.monotonic() - began
            spent = cpu_seconds(process.pid) - before - playing_rate * took
            main_spent = cpu_seconds(process.pid, True) - main_before - main_playing_rate * took
            result["cpu_per_press_ms"] = 1000 * spent / (PRESSES - 1)
            result["main_cpu_per_press_ms"] = 1000 * main_spent / (PRESSES - 1)
            bounces = [(at, watcher.bounce(at)) for at in pressed if at is not None]
            bounces = [(at, frames) for at, frames in bounces if frames]
            if bounces:
                result["frames_per_bounce"] = statistics.mean(len(frames) for _, frames in bounces)
                result["bounce_ms"] = statistics.mean((frames[-1] - at) / 1e6 for at, frames in bounces)
                result["bounces_per_press"] = len(bounces) / (PRESSES - 1)
        result["peak_rss_mib"] = peak_rss_mib(process.pid)
        return result
    finally:
        stop(process)
        watcher.stop()
        shutil.rmtree(home, ignore_errors=True)


def spread(values):
    return f"{statistics.median(values):8.1f} ({min(values):.1f}-{max(values):.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", default=os.path.join(REPO, "build", "bundle"), help="folder holding tokbell")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3, help="length of the idle period and of the period after the first press")
    args = parser.parse_args()
    tokbell = os.path.join(args.bundle, "tokbell")
    if not os.access(tokbell, os.X_OK):
        sys.exit(f"process_bench: {tokbell} is missing; build first")

    workdir = tempfile.mkdtemp(prefix="tokbell-bench-build-")
    servers = []
    try:
        tools = build(workdir)
        xvfb, display = start_xvfb()
        servers.append(xvfb)
        bus, bus_address = start_session_bus()
        servers.append(bus)
        sound, sound_address = start_sound_server(workdir)
        servers.append(sound)
        environment = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                           GSETTINGS_BACKEND="memory", DBUS_SESSION_BUS_ADDRESS=bus_address,
                           PULSE_SERVER=sound_address)
        environment.pop("WAYLAND_DISPLAY", None)
        environment.pop("TOKBELL_AUDIO_SINK", None)
        programs = [("bare", [tools["bare_window"]], False),
                    ("pictures+text", [tools["picture_text_window"], os.path.join(ASSETS, "svg", "woodblock.svg")],
                     False),
                    ("plain widgets", [tools["plain_widgets_home"], ASSETS], True),
                    ("floor", [tools["application_floor"], tools["empty_library"]], False),
                    ("tokbell", [tokbell], True)]
        # The display's first client loads what every later one finds ready; no measured run pays for it.
        measure("warm-up", programs[0][1], tools, environment, 0.1, False)
        results = {name: [] for name, _, _ in programs}
        for run in range(args.runs):
            order = programs[run % len(programs):] + programs[:run % len(programs)]
            for name, command, presses in order:
                measured = measure(name, command, tools, environment, args.seconds, presses)
                if not measured:
                    continue
                results[name].append(measured)
                extra = ""
                if "cpu_per_press_ms" in measured:
                    extra += (f"  after first press {measured['playing_cpu_pct']:5.2f} %"
                              f"  cpu/press {measured['cpu_per_press_ms']:6.2f} ms"
                              f" (main thread {measured['main_cpu_per_press_ms']:6.2f} ms)")
                if "frames_per_bounce" in measured:
                    extra += (f"  frames/bounce {measured['frames_per_bounce']:4.1f}"
                              f" over {measured['bounce_ms']:5.1f} ms"
                              f"  bounces/press {measured['bounces_per_press']:3.1f}")
                print(f"run {run + 1} {name:14} start {measured['startup_ms']:7.1f} ms  rss "
                      f"{measured['peak_rss_mib']:6.1f} MiB  idle {measured['idle_cpu_pct']:5.2f} %{extra}",
                      flush=True)
        print()
        print(f"medians (min-max) over {args.runs} interleaved runs; ratios are tokbell's median over the baseline's")
        rows = [("exec -> first red frame, ms", "startup_ms"), (f"peak RSS after {PRESSES} presses, MiB", "peak_rss_mib"),
                ("CPU in idle period, % of a core", "idle_cpu_pct"),
                ("CPU after the first press, % of a core", "playing_cpu_pct"),
                ("CPU per later press, ms", "cpu_per_press_ms"),
                ("  of it the main thread, ms", "main_cpu_per_press_ms"),
                ("frames per bounce", "frames_per_bounce"),
                ("press -> bounce's last frame, ms", "bounce_ms")]
        names = [name for name, _, _ in programs]
        print(f"{'':36}" + "".join(f"{name:>24}" for name in names))
        for label, key in rows:
            line = f"{label:36}"
            for name in names:
                values = [r[key] for r in results[name] if key in r]
                line += f"{spread(values):>24}" if values else f"{'-':>24}"
            print(line)
            ours = [r[key] for r in results["tokbell"] if key in r]
            if not ours:
                continue
            ratios = []
            for name in names[:-1]:
                theirs = [r[key] for r in results[name] if key in r]
                if theirs and statistics.median(theirs) > 0:
                    ratios.append(f"{statistics.median(ours) / statistics.median(theirs):.2f}x {name}")
            if ratios:
                print(f"{'':36}tokbell = " + ", ".join(ratios))
    finally:
        for server in reversed(servers):
            stop(server)
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
