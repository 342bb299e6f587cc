"""Drives the real korvel binary in a real terminal: a private tmux server at
80 x 25, keys sent by their tmux names, the pane read back as text and as
SGR-coded text. Nothing but the standard library.

Every session has its own server socket and its own temporary directory and
kills the server when it ends, whatever happened; a watchdog kills it too if
the test process itself is killed (a CTest timeout). KORVEL_E2E_KEEP=1 keeps
the directories for a look afterwards.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

PROMPT = "e2e$ "


class E2EFailure(AssertionError):
    pass


class E2ESkip(Exception):
    """The test cannot run on this machine; the message says why. run.py
    reports it as skipped (to CTest too), never as passed."""


def skip(reason):
    raise E2ESkip(reason)


# capture-pane -N and new-session -e came with tmux 3.1.
TMUX_NEEDED = (3, 1)


def tmux_version():
    """(major, minor) of the tmux on PATH, or None when there is none."""
    try:
        out = subprocess.run(["tmux", "-V"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True).stdout
    except OSError:
        return None
    m = re.search(r"(\d+)\.(\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def require_tmux():
    v = tmux_version()
    if v is None:
        skip("no tmux on this machine")
    if v < TMUX_NEEDED:
        skip("tmux %d.%d is older than %d.%d" % (v + TMUX_NEEDED))


def require_terminfo(term):
    try:
        r = subprocess.run(["infocmp", term], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    except OSError:
        skip("no infocmp to look up the terminal description for %s" % term)
    if r.returncode != 0:
        skip("no terminal description for %s" % term)


def require_locale(lang):
    if lang in ("C", "POSIX"):
        return
    try:
        out = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.split()
    except OSError:
        skip("no locale command to look for %s" % lang)
    wanted = lang.lower().replace("-", "")
    if not any(l.lower().replace("-", "") == wanted for l in out):
        skip("no %s locale on this machine" % lang)


class Session:
    """One tmux server with one 80 x 25 pane running an interactive shell in
    a fresh directory. Use as a context manager."""

    _count = 0

    def __init__(self, korvel, term="tmux-256color", lang="C.UTF-8", width=80, height=25,
                 extra_env=None, name="e2e"):
        Session._count += 1
        self.korvel = os.path.abspath(korvel)
        self.term = term
        self.lang = lang
        self.width = width
        self.height = height
        self.extra_env = dict(extra_env or {})
        self.socket = "korvel-e2e-%d-%d" % (os.getpid(), Session._count)
        self.name = name
        self.dir = None
        self._watchdog = None
        self._keep = os.environ.get("KORVEL_E2E_KEEP") == "1"

    # ----- lifetime -------------------------------------------------------

    def __enter__(self):
        # What the machine lacks is a reason to skip, found before anything
        # is started.
        require_tmux()
        require_terminfo(self.term)
        require_locale(self.lang)
        self.dir = tempfile.mkdtemp(prefix="korvel-e2e-%s-" % self.name)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            # What the pane showed when things went wrong helps more than a
            # traceback alone.
            try:
                sys.stderr.write("---- pane at failure (%s) ----\n%s\n----\n"
                                 % (self.name, self.capture()))
            except Exception:
                pass
        self.close()
        return False

    def close(self):
        subprocess.run(self._tmux_argv("kill-server"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # tmux leaves its socket file behind.
        try:
            os.unlink(self._socket_path())
        except OSError:
            pass
        if self._watchdog is not None:
            self._watchdog.kill()
            self._watchdog.wait()
            self._watchdog = None
        if self.dir and not self._keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def _tmux_argv(self, *args):
        return ["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args)

    def tmux(self, *args, check=True):
        r = subprocess.run(self._tmux_argv(*args), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, errors="replace")
        if check and r.returncode != 0:
            raise E2EFailure("tmux %s failed: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def _socket_path(self):
        base = os.environ.get("TMUX_TMPDIR") or "/tmp"
        return os.path.join(base, "tmux-%d" % os.getuid(), self.socket)

    def _start_watchdog(self):
        # Outlives this process (its own session), and ends the server once
        # this process is gone.
        script = "while kill -0 %d 2>/dev/null; do sleep 1; done; %s kill-server; rm -f %s" % (
            os.getpid(), shlex.join(self._tmux_argv()), shlex.quote(self._socket_path()))
        self._watchdog = subprocess.Popen(["sh", "-c", script], start_new_session=True,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)

    def _start(self):
        self._start_watchdog()
        env = {
            "TERM": self.term,
            "LANG": self.lang,
            "LC_ALL": self.lang,
            "PS1": PROMPT,
            "HISTFILE": "/dev/null",
            "HOME": self.dir,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        }
        # A sanitizer build's settings (suppressions, abort on error) hold in
        # the pane too.
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(self.extra_env)
        # The shell's own environment is exactly this: nothing of the
        # caller's terminal leaks into the pane.
        inner = ["env", "-i"] + ["%s=%s" % kv for kv in env.items()] + [
            "bash", "--norc", "--noprofile", "-i"]
        self.tmux("new-session", "-d", "-s", "korvel", "-x", str(self.width), "-y", str(self.height),
                  "-c", self.dir, "-e", "TERM=" + self.term, shlex.join(inner))
        # Without a client the window would follow default-size; pin it.
        self.tmux("set-option", "-g", "window-size", "manual")
        self.tmux("set-option", "-g", "default-size", "%dx%d" % (self.width, self.height))
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("set-option", "-g", "status", "off")
        self.resize(self.width, self.height)
        self.wait_for(lambda s: s.rstrip().endswith(PROMPT.rstrip()), what="the shell prompt")

    # ----- the pane -------------------------------------------------------

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))
        size = self.tmux("display-message", "-p", "#{window_width}x#{window_height}").strip()
        if size != "%dx%d" % (width, height):
            raise E2EFailure("window is %s, wanted %dx%d" % (size, width, height))

    def pane_pid(self):
        return int(self.tmux("display-message", "-p", "#{pane_pid}").strip())

    def cursor(self):
        """The pane's cursor as (row, column), 1-based."""
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def capture(self, colours=False):
        args = ["capture-pane", "-p", "-N"]
        if colours:
            args.append("-e")
        return self.tmux(*args)

    def rows(self, colours=False):
        """The pane as a list of exactly `height` rows, trailing blanks cut."""
        lines = self.capture(colours).split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        lines = [l.rstrip(" ") if not colours else l for l in lines]
        lines += [""] * (self.height - len(lines))
        return lines[: self.height]

    def send(self, *keys):
        """tmux key names: F1, Enter, Escape, PPage, C-Left ..."""
        self.tmux("send-keys", "-t", "korvel:", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "korvel:", "-l", text)

    def wait_for(self, predicate, timeout=10.0, what="the expected screen", colours=False):
        """Polls the pane until predicate(text) holds; returns the text."""
        deadline = time.monotonic() + timeout
        text = ""
        while True:
            text = self.capture(colours)
            try:
                if predicate(text):
                    return text
            except (IndexError, ValueError):
                pass
            if time.monotonic() > deadline:
                raise E2EFailure("timed out after %.1fs waiting for %s; pane:\n%s"
                                 % (timeout, what, self.capture()))
            time.sleep(0.02)

    def wait_text(self, needle, timeout=10.0):
        return self.wait_for(lambda s: needle in s, timeout, repr(needle))

    def wait_row(self, row, text, timeout=10.0, prefix=False):
        """Waits until row (1-based) reads exactly text (trailing blanks cut),
        or with prefix=True until it begins with text."""
        def ok(s):
            lines = s.split("\n")
            if len(lines) < row:
                return False
            line = lines[row - 1]
            return line.startswith(text) if prefix else line.rstrip(" ") == text.rstrip(" ")
        return self.wait_for(ok, timeout, "row %d %s %r" % (row, "starting" if prefix else "=", text))

    # ----- the shell ------------------------------------------------------

    def _echoes(self, line):
        """How often the pane and its history show `line` (wrapped rows joined)."""
        return self.tmux("capture-pane", "-p", "-J", "-S", "-").count(line)

    def shell(self, command):
        """Types a command line at the shell prompt. Enter goes only once the
        shell has echoed the line: until then the pane still shows the bare
        prompt, which a wait for the prompt would take for the command's end."""
        line = PROMPT + command
        before = self._echoes(line)
        self.type(command)
        self.wait_for(lambda _: self._echoes(line) > before, what="the echo of %r" % command)
        self.send("Enter")

    def start_korvel(self, args="", env=""):
        cmd = (env + " " if env else "") + shlex.quote(self.korvel)
        if args:
            cmd += " " + args
        self.shell(cmd)

    def wait_prompt(self, timeout=10.0):
        """Waits until the shell prompt is the last non-blank line."""
        def ok(s):
            lines = [l for l in s.split("\n") if l.strip()]
            return lines and lines[-1].rstrip() == PROMPT.rstrip()
        return self.wait_for(ok, timeout, "the shell prompt")

    _marker = 0

    def last_status(self):
        """The shell's $? for the last command (which must have ended)."""
        self.wait_prompt()
        Session._marker += 1
        tag = "st%d" % Session._marker
        self.shell('echo "[%s=$?]"' % tag)
        text = self.wait_for(lambda s: re.search(r"\[%s=(\d+)\]" % tag, s), what="the status")
        self.wait_prompt()
        return int(re.search(r"\[%s=(\d+)\]" % tag, text).group(1))

    def clear(self):
        """Clears the pane and its history, for a clean look at what follows."""
        self.wait_prompt()
        self.shell("clear")
        self.wait_for(lambda s: s.strip() == PROMPT.strip(), what="a cleared pane")
        self.tmux("clear-history")

    def stty(self):
        """`stty -g` of the pane's terminal, as the shell sees it."""
        Session._marker += 1
        out = "stty-%d.txt" % Session._marker
        self.shell("stty -g > %s; stty -a >> %s" % (out, out))
        self.wait_prompt()
        path = self.path(out)
        deadline = time.monotonic() + 5
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.02)
        with open(path) as f:
            return f.read()

    # ----- files and the process ------------------------------------------

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def korvel_pid(self, timeout=5.0):
        """The pid of the korvel process running under the pane's shell."""
        shell = self.pane_pid()
        deadline = time.monotonic() + timeout
        while True:
            for pid in _descendants(shell):
                try:
                    exe = os.readlink("/proc/%d/exe" % pid)
                except OSError:
                    continue
                if os.path.realpath(exe) == os.path.realpath(self.korvel):
                    return pid
            if time.monotonic() > deadline:
                raise E2EFailure("no korvel process under the shell")
            time.sleep(0.02)


def expect_rows(rows, expected, first=1, what="screen"):
    """rows[first-1 ...] must read as the expected lines (trailing blanks cut)."""
    bad = []
    for i, want in enumerate(expected):
        got = rows[first - 1 + i] if first - 1 + i < len(rows) else "<missing>"
        if got.rstrip(" ") != want.rstrip(" "):
            bad.append("row %d: got %r\n        want %r" % (first + i, got, want))
    if bad:
        raise E2EFailure("%s differs:\n%s\nwhole pane:\n%s"
                         % (what, "\n".join(bad), "\n".join(rows)))


def check(cond, message):
    if not cond:
        raise E2EFailure(message)


def _descendants(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = [int(p) for p in f.read().split()]
    except OSError:
        return []
    out = []
    for c in children:
        out += [c] + _descendants(c)
    return out


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    ticks = int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def idle_cpu_share(pid, seconds=3.0):
    """Share of one core the process used over `seconds` of wall time."""
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return (c1 - c0) / (t1 - t0)


# ----- SGR parsing for `capture-pane -e` ----------------------------------

_CONTROL = re.compile(r"\x1b\[([0-9;:]*)m|[\x0e\x0f]")


def _plain_style():
    return {"fg": None, "bg": None, "bold": False, "blink": False, "reverse": False,
            "charset": False}


def styled_cells(text):
    """Splits a `capture-pane -p -e` text into rows of (char, style) pairs.
    tmux carries the style over line ends, so the text is read as a whole.
    style: fg and bg (None for the terminal's default, else 0-255), the bold,
    blink and reverse flags, and charset (drawn in the line-drawing set)."""
    style = _plain_style()
    rows = [[]]
    pos = 0

    def plain(chunk):
        for ch in chunk:
            if ch == "\n":
                rows.append([])
            else:
                rows[-1].append((ch, dict(style)))

    for m in _CONTROL.finditer(text):
        plain(text[pos:m.start()])
        if m.group(0) == "\x0e":
            style["charset"] = True
        elif m.group(0) == "\x0f":
            style["charset"] = False
        else:
            _apply_sgr(style, m.group(1))
        pos = m.end()
    plain(text[pos:])
    return rows


def _apply_sgr(style, params):
    codes = [int(p) if p else 0 for p in re.split(r"[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            charset = style["charset"]
            style.update(_plain_style())
            style["charset"] = charset
        elif c == 1:
            style["bold"] = True
        elif c == 5:
            style["blink"] = True
        elif c == 7:
            style["reverse"] = True
        elif c == 22:
            style["bold"] = False
        elif c == 25:
            style["blink"] = False
        elif c == 27:
            style["reverse"] = False
        elif 30 <= c <= 37:
            style["fg"] = c - 30
        elif c == 39:
            style["fg"] = None
        elif 40 <= c <= 47:
            style["bg"] = c - 40
        elif c == 49:
            style["bg"] = None
        elif 90 <= c <= 97:
            style["fg"] = c - 90 + 8
        elif 100 <= c <= 107:
            style["bg"] = c - 100 + 8
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            style["fg" if c == 38 else "bg"] = codes[i + 2]
            i += 2
        i += 1


def styled_rows(session):
    """The pane as `height` rows of (char, style) cells."""
    rows = styled_cells(session.capture(colours=True))
    while len(rows) > session.height and not rows[-1]:
        rows.pop()
    return (rows + [[] for _ in range(session.height)])[: session.height]


def cell_styles(row, first, last):
    """The styles of columns first..last (1-based) of a styled row."""
    return [row[c - 1][1] for c in range(first, last + 1)]
