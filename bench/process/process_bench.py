#!/usr/bin/env python3
"""Whole-process benchmark of tokbell against a bare GTK 3 window, on a private Xvfb.

For each program and run: time from exec to the first frame drawn, peak resident memory, CPU used in an idle
period, and CPU used in a period of auto-tap (for tokbell; the bare window has no auto-tap, so its figure is a
second idle period). Prints every run, then medians and tokbell/bare ratios. Prints figures; never fails on them.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
BOUNCE_END = "触发了。。。。"


def build(workdir):
    """Compiles the bare window and the first-frame probe with the system's GTK 3."""
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0"], check=True, capture_output=True,
                           text=True).stdout.split()
    bare = os.path.join(workdir, "bare_window")
    probe = os.path.join(workdir, "first_frame_probe.so")
    subprocess.run(["cc", "-O2", os.path.join(HERE, "bare_window.c"), "-o", bare] + flags, check=True)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", os.path.join(HERE, "first_frame_probe.c"), "-o", probe, "-ldl"]
                   + flags, check=True)
    return bare, probe


def start_xvfb(workdir):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1920x1080x24"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 60
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        sys.exit("process_bench: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def wait_for(condition, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime and stime, fields 14 and 15


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def window_of(display, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True).stdout.split()
    return found[-1] if found else None


def screenshot(display, window):
    """The window's pixels as (width, height, rows of (r, g, b))."""
    ppm = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, check=True).stdout
    # The header is four whitespace-separated fields and one whitespace byte; the pixels may start with bytes
    # that look like whitespace, so no split over the data.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    width, height, data = int(fields[1]), int(fields[2]), ppm[at + 1:]
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def auto_tap_button(display, window):
    """The centre of the second of the four white buttons at the bottom right, found on a screenshot."""
    width, height, rows = screenshot(display, window)
    for y in range(height - 1, height // 2, -1):
        runs, start = [], None
        for x in range(width // 2, width):
            white = all(channel >= 245 for channel in rows[y][x])
            if white and start is None:
                start = x
            elif not white and start is not None:
                runs.append((start, x))
                start = None
        wide = [run for run in runs if run[1] - run[0] >= 15]
        if len(wide) == 4:
            left, right = wide[1]
            top = y
            while top > 0 and all(channel >= 245 for channel in rows[top - 1][left + 2]):  # the edge, not the icon
                top -= 1
            return (left + right) // 2, (top + y) // 2
    return None


def measure(name, command, display, probe, seconds, auto_tap):
    home = tempfile.mkdtemp(prefix="tokbell-bench-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    frame_file = os.path.join(home, "first-frame")
    env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=runtime, LD_PRELOAD=probe,
               TB_FIRST_FRAME_FILE=frame_file)
    env.pop("WAYLAND_DISPLAY", None)
    output_path = os.path.join(home, "stdout")
    with open(output_path, "w") as output:
        started = time.monotonic_ns()
        process = subprocess.Popen(command, env=env, stdout=output, stderr=subprocess.DEVNULL)
    result = {"name": name}
    try:
        if not wait_for(lambda: os.path.exists(frame_file), 60):
            print(f"  {name}: no frame within 60 s", file=sys.stderr)
            return None
        with open(frame_file) as frame:
            result["startup_ms"] = (int(frame.read()) - started) / 1e6
        window = wait_for(lambda: window_of(display, process.pid), 30)
        time.sleep(1)  # let start-up work (image decoding, first loads) finish before the idle period

        before = cpu_seconds(process.pid)
        time.sleep(seconds)
        result["idle_cpu_pct"] = 100 * (cpu_seconds(process.pid) - before) / seconds

        taps_before = open(output_path).read().count(BOUNCE_END)
        if auto_tap:
            button = auto_tap_button(display, window) if window else None
            if button is None:
                print(f"  {name}: auto-tap button not found", file=sys.stderr)
            else:
                subprocess.run(["xdotool", "mousemove", "--window", window, str(button[0]), str(button[1]), "click",
                                "1"], env=dict(os.environ, DISPLAY=display), check=True)
        before = cpu_seconds(process.pid)
        time.sleep(seconds)
        result["busy_cpu_pct"] = 100 * (cpu_seconds(process.pid) - before) / seconds
        result["taps"] = open(output_path).read().count(BOUNCE_END) - taps_before
        result["peak_rss_mib"] = peak_rss_mib(process.pid)
        return result
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", default=os.path.join(REPO, "build", "bundle"), help="folder holding tokbell")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=30, help="length of the idle and the auto-tap periods")
    args = parser.parse_args()
    tokbell = os.path.join(args.bundle, "tokbell")
    if not os.access(tokbell, os.X_OK):
        sys.exit(f"process_bench: {tokbell} is missing; build first")

    workdir = tempfile.mkdtemp(prefix="tokbell-bench-build-")
    xvfb = None
    try:
        bare, probe = build(workdir)
        xvfb, display = start_xvfb(workdir)
        programs = [("bare GTK window", [bare], False), ("tokbell", [tokbell], True)]
        results = {name: [] for name, _, _ in programs}
        for run in range(args.runs):
            for name, command, auto_tap in programs:  # side by side in each run
                measured = measure(name, command, display, probe, args.seconds, auto_tap)
                if measured:
                    results[name].append(measured)
                    print(f"run {run + 1} {name:16} start {measured['startup_ms']:8.1f} ms  rss "
                          f"{measured['peak_rss_mib']:7.1f} MiB  idle {measured['idle_cpu_pct']:6.2f} %  "
                          f"{'auto-tap' if auto_tap else 'idle    '} {measured['busy_cpu_pct']:6.2f} %  "
                          f"taps {measured['taps']}", flush=True)
        print()
        print(f"medians over {args.runs} runs, {args.seconds:g} s periods")
        print(f"{'':34}{'bare GTK window':>16}{'tokbell':>12}{'ratio':>10}")
        rows = [("time from exec to first frame, ms", "startup_ms"), ("peak resident memory, MiB", "peak_rss_mib"),
                ("CPU in idle period, % of a core", "idle_cpu_pct"),
                ("CPU in auto-tap period, % of a core", "busy_cpu_pct")]
        for label, key in rows:
            bare_values = [r[key] for r in results["bare GTK window"]]
            tokbell_values = [r[key] for r in results["tokbell"]]
            if not bare_values or not tokbell_values:
                print(f"{label:34}{'n/a':>16}{'n/a':>12}")
                continue
            bare_median = statistics.median(bare_values)
            tokbell_median = statistics.median(tokbell_values)
            ratio = f"{tokbell_median / bare_median:.2f}x" if bare_median > 0 else "n/a"
            print(f"{label:34}{bare_median:16.2f}{tokbell_median:12.2f}{ratio:>10}")
        print("(the bare window has no auto-tap: its auto-tap column is a second idle period)")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
