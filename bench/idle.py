# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
"""Measures the desktop program as its users meet it, for each backend: how soon the form shows,
what the program costs while nothing is typed (CPU share of all its threads, wake-ups per second
of the thread that runs the entry loop), and how long 2000 keyboard polls take (the message
line's step), on an idle machine and with every core busy. Idle is measured after a key whose
tone has sounded, so that an open sound device has played and come to rest. Run by
bench/idle.sh, which says what the sound argument means."""

import ctypes
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from contextlib import ExitStack, contextmanager

PROGRAM = sys.argv[1]
RUNS = 5
IDLE_S = 10.0
STEPS = 5  # message line steps timed per measurement


def schedstat_ns(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def switches(pid, tid):
    n = 0
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    n += int(line.split()[1])
    except OSError:
        pass  # a thread that has ended
    return n


def other_switches(pid):
    return sum(switches(pid, int(tid)) for tid in os.listdir(f"/proc/{pid}/task")
               if int(tid) != pid)


def idle_cost(pid):
    """CPU share of all threads, and wake-ups per second of the entry loop's thread (the main
    one) and of all the others together (the sound device's, a sound library's)."""
    cpu0, sw0, other0, t0 = schedstat_ns(pid), switches(pid, pid), other_switches(pid), \
        time.monotonic()
    time.sleep(IDLE_S)
    cpu1, sw1, other1, t1 = schedstat_ns(pid), switches(pid, pid), other_switches(pid), \
        time.monotonic()
    wall = t1 - t0
    return 100.0 * (cpu1 - cpu0) / 1e9 / wall, (sw1 - sw0) / wall, (other1 - other0) / wall


class Load:
    """Every core busy while it lives."""

    def __enter__(self):
        self.procs = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                      for _ in range(os.cpu_count())]
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            p.kill()
            p.wait()


def write_messages(folder, text):
    with open(os.path.join(folder, "kesmit"), "wb") as f:
        f.write(text)


# --- terminal --------------------------------------------------------------------------------

def start_terminal(folder, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(PROGRAM, [PROGRAM, "--terminal"], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
    return pid, fd


def read_until(fd, needle, limit_s=10.0):
    data = b""
    until = time.monotonic() + limit_s
    while needle not in data:
        left = until - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise RuntimeError(f"timed out waiting for {needle!r}")
        data += os.read(fd, 65536)
    return data


def end_terminal(pid, fd):
    os.write(fd, b"\x1b")
    try:
        while select.select([fd], [], [], 2.0)[0] and os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def drain(fd, seconds):
    until = time.monotonic() + seconds
    while (left := until - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            os.read(fd, 65536)


def terminal_step_times(fd, steps):
    """The times at which the message line changes: each burst of output while idle."""
    drain(fd, 0.1)  # what came while nobody read
    times = []
    while len(times) < steps + 1:
        if not select.select([fd], [], [], 5.0)[0]:
            raise RuntimeError("the message line did not move")
        times.append(time.monotonic())
        os.read(fd, 65536)
        # The rest of the same update.
        while select.select([fd], [], [], 0.2)[0]:
            os.read(fd, 65536)
    return [b - a for a, b in zip(times, times[1:])]


def measure_terminal(env):
    env = dict(env, TERM="xterm-256color", LANG="C.UTF-8")
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        # Every step shows a new text, so that every step writes to the terminal.
        write_messages(folder, b",".join(b"message%02d" % i for i in range(1, 100)))
        starts = []
        for _ in range(RUNS):
            t0 = time.monotonic()
            pid, fd = start_terminal(folder, env)
            read_until(fd, b"HEX ESN:0")
            starts.append(time.monotonic() - t0)
            end_terminal(pid, fd)
        results["start_ms"] = 1000 * statistics.median(starts)

        pid, fd = start_terminal(folder, env)
        read_until(fd, b"HEX ESN:0")
        os.write(fd, b"5")  # a key tone
        drain(fd, 3.0)
        results["cpu"], results["wakeups"], results["others"] = idle_cost(pid)
        results["pace"] = statistics.mean(terminal_step_times(fd, STEPS))
        with Load():
            results["pace_loaded"] = statistics.mean(terminal_step_times(fd, STEPS))
        end_terminal(pid, fd)
    return results


# --- window ----------------------------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint32))]


class Screen:
    """Pixels of an X server's root window (Xvfb keeps the windows' contents in it)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open " + display)
        self.root = self.x.XDefaultRootWindow(self.d)

    def pixel(self, x, y):
        img = self.x.XGetImage(self.d, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = img.contents.data[0] & 0xFFFFFF
        self.x.XFree(ctypes.cast(img.contents.data, ctypes.c_void_p))
        self.x.XFree(ctypes.cast(img, ctypes.c_void_p))
        return value


SCREEN_W, SCREEN_H = 1600, 1200
# The window at twice the screen's size, centred; where a pixel of the screen shows on the root.
def root_xy(x, y):
    return (SCREEN_W - 1280) // 2 + 2 * x, (SCREEN_H - 960) // 2 + 2 * y


FRAME_XY = root_xy(190, 160)  # the frame's dark grey, away from every text
MESSAGE_XY = root_xy(8 * 22 + 4, 16 * 22 + 8)  # the middle of the message line's first cell
DARK_GREY = 0x555555


def wait_pixel(screen, xy, want, limit_s=10.0):
    until = time.monotonic() + limit_s
    while screen.pixel(*xy) != want:
        if time.monotonic() > until:
            raise RuntimeError(f"pixel {xy} never became {want:06x}")
        time.sleep(0.0005)
    return time.monotonic()


def window_step_times(screen, steps):
    times = []
    value = screen.pixel(*MESSAGE_XY)
    until = time.monotonic() + 4.0 * (steps + 2)
    while len(times) < steps + 1 and time.monotonic() < until:
        now_value = screen.pixel(*MESSAGE_XY)
        if now_value != value:
            times.append(time.monotonic())
            value = now_value
        time.sleep(0.0005)
    if len(times) < steps + 1:
        raise RuntimeError("the message line did not move")
    return [b - a for a, b in zip(times, times[1:])]


def measure_window(env):
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-br"],
                                pass_fds=[w], stderr=subprocess.DEVNULL)
        os.close(w)
        display = ":" + os.read(r, 64).decode().strip()
        os.close(r)
        try:
            env = dict(env, DISPLAY=display)
            env.pop("WAYLAND_DISPLAY", None)
            screen = Screen(display)
            # The message line's first cell alternates between a full block and an underscore.
            write_messages(folder, b",".join(b"%s%02d" % (b"\xdb" if i % 2 else b"_", i)
                                            for i in range(1, 100)))
            starts = []
            for _ in range(RUNS):
                t0 = time.monotonic()
                p = subprocess.Popen([PROGRAM, "--window"], cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL)
                starts.append(wait_pixel(screen, FRAME_XY, DARK_GREY) - t0)
                p.terminate()
                p.wait()
                wait_pixel(screen, FRAME_XY, 0)
            results["start_ms"] = 1000 * statistics.median(starts)

            p = subprocess.Popen([PROGRAM, "--window"], cwd=folder, env=env,
                                 stdout=subprocess.DEVNULL)
            wait_pixel(screen, FRAME_XY, DARK_GREY)
            subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ESN Parvonite$",
                            "windowfocus", "--sync", "key", "5"], env=env, check=True)
            time.sleep(3.0)
            results["cpu"], results["wakeups"], results["others"] = idle_cost(p.pid)
            results["pace"] = statistics.mean(window_step_times(screen, STEPS))
            with Load():
                results["pace_loaded"] = statistics.mean(window_step_times(screen, STEPS))
            p.terminate()
            p.wait()
        finally:
            xvfb.terminate()
            xvfb.wait()
    return results


def drain_pipe(path):
    with open(path, "rb", buffering=0) as f:
        while f.read(65536):
            pass


@contextmanager
def private_sound_server(pipe=False):
    """A PulseAudio of its own, with a sink that plays nowhere in real time; gives its address.
    The null sink takes a stream's samples in blocks of up to 2 s unless the stream asks for a
    short latency, which ALSA's pulse plugin does not: for the plugin, the sink is a pipe read
    to nowhere, which plays with a short latency as a sound card does."""
    with tempfile.TemporaryDirectory() as folder:
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        socket = os.path.join(folder, "native")
        env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        env.pop("PULSE_SERVER", None)
        env.pop("DISPLAY", None)
        played = os.path.join(folder, "played")
        sink = ("module-pipe-sink sink_name=nowhere format=s16ne channels=1 rate=48000 "
                f"use_system_clock_for_timing=yes file={played}" if pipe
                else "module-null-sink sink_name=nowhere")
        server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-level=error", "--load=" + sink,
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            until = time.monotonic() + 20
            while not (os.path.exists(socket) and (not pipe or os.path.exists(played))):
                if server.poll() is not None or time.monotonic() > until:
                    raise RuntimeError("the private sound server did not start")
                time.sleep(0.02)
            if pipe:
                threading.Thread(target=drain_pipe, args=(played,), daemon=True).start()
            yield "unix:" + socket
        finally:
            server.terminate()
            server.wait()


NO_SERVER = "unix:/nonexistent/parvonite-no-sound-server"
# An ALSA configuration that does not exist defines no PCM at all.
NO_ALSA = "/nonexistent/parvonite-no-alsa.conf"


@contextmanager
def alsa_config_for(server):
    """An ALSA configuration whose default PCM is ALSA's pulse plugin on the given server."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "asound.conf")
        with open(path, "w", encoding="utf-8") as f:
            f.write("</usr/share/alsa/alsa.conf>\n"
                    f'pcm.!default {{ type pulse server "{server}" }}\n')
        yield path


def main():
    sound = sys.argv[2] if len(sys.argv) > 2 else "server"
    env = dict(os.environ)
    with ExitStack() as stack:
        if sound == "server":
            env["PULSE_SERVER"] = stack.enter_context(private_sound_server())
            described = "the program's own stream on a private sound server (a null sink)"
        elif sound == "alsa":
            server = stack.enter_context(private_sound_server(pipe=True))
            env["ALSA_CONFIG_PATH"] = stack.enter_context(alsa_config_for(server))
            env["PULSE_SERVER"] = NO_SERVER
            env["SDL_AUDIODRIVER"] = "no-such-driver"
            described = ("the program's ALSA PCM, ALSA's pulse plugin on a private sound server "
                         "(a pipe sink read to nowhere)")
        elif sound == "none":
            env["PULSE_SERVER"] = NO_SERVER
            env["ALSA_CONFIG_PATH"] = NO_ALSA
            env["SDL_AUDIODRIVER"] = "no-such-driver"
            described = "no sound device"
        elif sound == "default":
            described = "whatever this machine has, as a user's program finds it"
        elif sound.startswith("sdl:"):
            driver = sound[4:]
            env["SDL_AUDIODRIVER"] = driver
            if driver == "pulseaudio":
                # For builds before the program's own stream: this one takes a server itself.
                env["PULSE_SERVER"] = stack.enter_context(private_sound_server())
            else:
                env["PULSE_SERVER"] = NO_SERVER
            env["ALSA_CONFIG_PATH"] = NO_ALSA
            described = f"SDL's {driver!r} driver"
        else:
            sys.exit(f"idle.py: unknown sound {sound!r}")
        print(f"sound: {described}; {os.cpu_count()} cores, "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'backend':9} {'form after':>10} {'CPU idle':>9} {'wake-ups/s':>11} "
              f"{'others/s':>9} {'2000 polls':>11} {'loaded':>8}")
        for name, measure in (("terminal", measure_terminal), ("window", measure_window)):
            r = measure(env)
            print(f"{name:9} {r['start_ms']:8.0f}ms {r['cpu']:8.2f}% {r['wakeups']:11.1f} "
                  f"{r['others']:9.1f} {r['pace']:10.3f}s {r['pace_loaded']:7.3f}s", flush=True)


if __name__ == "__main__":
    main()
