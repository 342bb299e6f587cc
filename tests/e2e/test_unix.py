"""The program as a Unix command: options, usage errors, exit statuses,
the standard streams outside a terminal, and what `cmake --install` puts
where."""

import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile

import logs
from harness import Session, check, skip

HELP_TITLE = " " * 29 + " KORVEL v. 1.6. Help"


def help_from_elsewhere(binary, what):
    """The installed program, started in a directory without korvel.hlp,
    shows the help file at F10 and goes back to the menu on Esc."""
    with Session(binary, name="installed") as s:
        check(not s.exists("korvel.hlp"), "no help file in the session's directory")
        s.clear()
        s.start_korvel()
        s.wait_row(16, logs.MENU[15])
        s.send("F10")
        s.wait_row(1, HELP_TITLE)
        rows = s.rows()
        check(rows[1].strip() == "KORVEL v. 1.6 - help", "%s: help text %r" % (what, rows[1]))
        s.send("Escape")
        s.wait_row(16, logs.MENU[15])
        s.send("F6")
        check(s.last_status() == 0, "%s: F6 status" % what)


def test_build_tree_program_finds_its_help(ctx):
    """The built program started from another directory finds the copy of
    the help file beside it."""
    check(os.path.exists(os.path.join(os.path.dirname(ctx.korvel), "korvel.hlp")),
          "korvel.hlp beside the built program")
    help_from_elsewhere(ctx.korvel, "the build tree's program")


# The report's counts for the example log, the line -q leaves on stderr.
REPORT_COUNTS = (b"korvel: 290 QSOs converted; LoTW would refuse 0, strict ADIF readers 0, "
                 b"lenient readers alter 0; 3 lines skipped, 2 empty, 2 not QSOs; 0 dupes; 1 date "
                 b"took the month of the line before\n")


def run(ctx, args, cwd, stdin=subprocess.DEVNULL):
    return subprocess.run([ctx.korvel] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=30)


def test_help_version_and_statuses(ctx):
    d = tempfile.mkdtemp(prefix="korvel-e2e-unix-")
    try:
        for args in (["--help"], ["-h"], ["--he"], ["x", "--help"]):
            r = run(ctx, args, d)
            check(r.returncode == 0 and r.stdout.startswith(b"Usage: korvel [OPTION]... [BASE]...\n")
                  and r.stderr == b"", "%r: %d %r" % (args, r.returncode, r.stdout[:40]))
        for args in (["--version"], ["-V"]):
            r = run(ctx, args, d)
            lines = r.stdout.decode().split("\n")
            check(r.returncode == 0 and lines[0] == "korvel 1.6" and lines[1].startswith("Copyright")
                  and lines[2].startswith("License MIT"), "%r: %r" % (args, r.stdout))
        # Usage errors: one line naming the fault, the hint, status 2, and
        # nothing written or emptied.
        with open(os.path.join(d, "keep.ADI"), "wb") as f:
            f.write(b"precious")
        for args, fault in ((["--bogus"], b"korvel: unrecognized option '--bogus'\n"),
                            (["-c", "A", "-C", "B", "keep"], b"korvel: --contest-id and --id-comment"),
                            (["--comment=x", "keep"], b"korvel: --comment needs --column\n"),
                            (["-x", "54-60:a", "-x", "54-60:a", "-x", "54-60:a", "keep"],
                             b"korvel: --column at most twice\n"),
                            (["-o", "keep", "a", "b"], b"korvel: --output with more than one BASE\n"),
                            (["-x", "50-60:a", "keep"], b"korvel: invalid column '50-60:a'")):
            r = run(ctx, args, d)
            check(r.returncode == 2, "%r: status %d" % (args, r.returncode))
            check(r.stderr.startswith(fault) and r.stderr.endswith(b"\nTry 'korvel --help'.\n")
                  and r.stderr.count(b"\n") == 2, "%r: stderr %r" % (args, r.stderr))
            check(r.stdout == b"", "%r: stdout %r" % (args, r.stdout))
        check(sorted(os.listdir(d)) == ["keep.ADI"], "nothing written: %r" % os.listdir(d))
        check(open(os.path.join(d, "keep.ADI"), "rb").read() == b"precious", "nothing emptied")
        os.remove(os.path.join(d, "keep.ADI"))

        # The menu without a terminal: a usage error.
        r = run(ctx, [], d)
        check(r.returncode == 2 and b"terminal" in r.stderr and r.stdout == b"",
              "menu without a terminal: %d %r" % (r.returncode, r.stderr))

        # A missing log: the screen's report on stdout, the reason on stderr.
        r = run(ctx, ["nolog"], d)
        check(r.returncode == 1 and b"Run-time error 53" in r.stdout, "missing log: %r" % r.stdout)
        check(r.stderr == b"korvel: nolog.DAT: No such file or directory\n",
              "missing log stderr: %r" % r.stderr)
        check(os.listdir(d) == [], "no file written: %r" % os.listdir(d))

        # A command-line run in a pipe: status 0, the final screen as text.
        with open(os.path.join(d, "log.DAT"), "wb") as f:
            f.write(logs.small_log(2))
        r = run(ctx, ["log"], d)
        check(r.returncode == 0 and r.stderr.startswith(b"korvel: 2 QSOs converted; "),
              "conversion status %d, report %r" % (r.returncode, r.stderr[:80]))
        text = r.stdout.decode("utf-8").split("\n")
        check(text[:3] == logs.BANNER and text[8] == logs.summary(2).rstrip(),
              "final screen as text: %r" % text)
        check(os.path.exists(os.path.join(d, "log.ADI")), "log.ADI written")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_scripting(ctx):
    """What the help promises for scripts: named files, several logs, the
    standard streams, --quiet and the worst status."""
    d = tempfile.mkdtemp(prefix="korvel-e2e-script-")
    try:
        example = open(os.path.join(ctx.examples, "contest.DAT"), "rb").read()
        expected = open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read()
        for name in ("contest.DAT", "b.dat", "-odd.DAT"):
            with open(os.path.join(d, name), "wb") as f:
                f.write(example)

        # A typed extension is not doubled; -o names the output.
        # Quiet: of the report only its counts.
        r = run(ctx, ["-q", "contest.DAT", "-o", "out.adi"], d)
        check(r.returncode == 0 and r.stdout == b"" and r.stderr == REPORT_COUNTS,
              "quiet run: %r" % (r,))
        check(open(os.path.join(d, "out.adi"), "rb").read() == expected, "out.adi")
        r = run(ctx, ["-c", "CQWW", "-o", "cq", "contest"], d)
        check(r.returncode == 0, "contest id run: %r" % r.stderr)
        cq = open(os.path.join(d, "cq.ADI"), "rb").read()
        check(cq.count(b"<contest_id:4>CQWW<eor>") == 290, "every record has the identifier")
        r = run(ctx, ["-x", "54-64:name", "-x", "66-76:f", "contest"], d)
        check(r.returncode == 0 and b"Number of converted QSOs  290" in r.stdout,
              "two columns: %r" % r.stdout[-200:])

        # The final screen follows the locale: UTF-8 glyphs, else ASCII.
        for lang, box in (("C", b"+----"), ("C.UTF-8", "\u250c\u2500".encode())):
            env = dict(os.environ, LC_ALL=lang, LANG=lang)
            r = subprocess.run([ctx.korvel, "contest"], cwd=d, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            check(r.returncode == 0 and box in r.stdout, "%s: frame %r" % (lang, r.stdout[-400:]))
            if lang == "C":
                check(max(r.stdout) < 128, "LANG=C: a byte above 127 in %r" % r.stdout)

        # Standard input to standard output: stdout is the ADIF alone.
        r = subprocess.run([ctx.korvel, "-o", "-", "-"], cwd=d, input=example,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0 and r.stdout == expected, "stdin to stdout: %r" % r.stdout[:80])
        check(b"Number of converted QSOs  290" in r.stderr, "summary on stderr: %r" % r.stderr)
        r = subprocess.run([ctx.korvel, "-q", "-"], cwd=d, input=example,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0 and r.stdout == expected and r.stderr == REPORT_COUNTS,
              "- alone writes standard output")

        # Several logs, one missing: each converted, the worst status, one
        # line for the failure, which names the file safely quoted.
        odd = "a b\x1b[31m"
        r = run(ctx, ["b", odd, "--", "-odd"], d)
        check(r.returncode == 1, "worst status: %d" % r.returncode)
        check(r.stdout.count(b"Number of converted QSOs  290") == 2, "two summaries")
        failures = [l for l in r.stderr.split(b"\n") if b"No such file" in l]
        check(failures == [b"korvel: 'a b'$'\\033''[31m.DAT': No such file or directory"],
              "quoted name: %r" % r.stderr)
        # Among several logs each report names its log.
        check(r.stderr.count(b"korvel: b.dat: 290 QSOs converted") == 1
              and r.stderr.count(b"korvel: -odd.DAT: 290 QSOs converted") == 1,
              "a report per converted log, under its name: %r" % r.stderr)
        check(b"\x1b" not in r.stdout + r.stderr, "no raw escape anywhere")
        check(os.path.isfile(os.path.join(d, "b.adi")) and os.path.isfile(os.path.join(d, "-odd.ADI")),
              "both logs converted: %r" % os.listdir(d))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_install_layout_and_man_page(ctx):
    check(ctx.build is not None, "needs --build")
    prefix = tempfile.mkdtemp(prefix="korvel-e2e-install-")
    try:
        r = subprocess.run(["cmake", "--install", ctx.build, "--prefix", prefix],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "cmake --install: %s" % r.stdout.decode(errors="replace"))
        binary = os.path.join(prefix, "bin", "korvel")
        check(os.access(binary, os.X_OK), "bin/korvel installed and executable")
        r = subprocess.run([binary, "--version"], stdout=subprocess.PIPE)
        check(r.stdout.startswith(b"korvel 1.6\n"), "the installed binary runs")
        for part in ("share/bash-completion/completions/korvel", "share/doc/korvel/LICENSE",
                     "share/doc/korvel/README.md", "share/doc/korvel/examples/contest.DAT",
                     "share/doc/korvel/examples/rtty_sprint.DAT"):
            check(os.path.isfile(os.path.join(prefix, part)), "%s installed" % part)
        # The man page and the changelog compressed as Debian wants them
        # (gzip -9n: maximum compression, no name, no time stamp).
        for part, source in (("share/man/man1/korvel.1.gz", "doc/korvel.1"),
                             ("share/doc/korvel/changelog.gz", "doc/changelog")):
            packed = open(os.path.join(prefix, part), "rb").read()
            check(packed[:4] == b"\x1f\x8b\x08\x00" and packed[4:8] == b"\0\0\0\0"
                  and packed[8] == 2, "%s: gzip -9n header %r" % (part, packed[:10]))
            check(gzip.decompress(packed) == open(os.path.join(ctx.source, source), "rb").read(),
                  "%s holds %s" % (part, source))
        help_from_elsewhere(binary, "cmake --install --prefix")
        hlp = os.path.join(prefix, "share", "korvel", "korvel.hlp")
        check(open(hlp, "rb").read() == open(os.path.join(ctx.source, "korvel.hlp"), "rb").read(),
              "share/korvel/korvel.hlp installed")
        page = os.path.join(prefix, "share", "man", "man1", "korvel.1.gz")
        man = shutil.which("man")
        groff = shutil.which("groff")
        if groff:
            # Rendered without a single warning.
            r = subprocess.run([groff, "-man", "-Tutf8", "-ww"], input=gzip.open(page).read(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=dict(os.environ, LC_ALL="C.UTF-8"))
            check(r.returncode == 0 and r.stderr == b"", "groff: %r" % r.stderr)
            rendered = r.stdout.decode("utf-8", "replace")
        elif man:
            r = subprocess.run([man, "-l", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=dict(os.environ, MANPAGER="cat", PAGER="cat"))
            check(r.returncode == 0, "man -l: %r" % r.stderr)
            rendered = r.stdout.decode("utf-8", "replace")
        else:
            rendered = None
        if rendered is not None:
            plain = re.sub(r".\x08", "", rendered)
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MODES", "KEYS",
                            "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
                check("\n" + heading + "\n" in plain, "man page section %s" % heading)
            check("130 for Ctrl+C" in plain, "exit statuses in the page")
            # The program's messages as it writes them: no hyphen where a
            # line breaks inside one.
            words = " ".join(plain.split())
            for message in ('"korvel: same.ADI: being written by another korvel"',
                            '"korvel: write error: REASON"',
                            '"korvel: LOG.ADI: interrupted after 1234 records"'):
                check(message in words, "%s in the page" % message)
            # Every option the program's help lists is in the page.
            usage = subprocess.run([binary, "--help"], stdout=subprocess.PIPE).stdout.decode()
            options = re.findall(r"^  (?:(-\w), |    )(--[\w-]+)", usage, re.M)
            check(len(options) >= 9, "options in --help: %r" % options)
            flat = re.sub(r"[\u2010\u2011]", "-", plain)
            for short, long in options:
                check(long in flat and (not short or re.search(re.escape(short) + r"[ ,]", flat)),
                      "option %s %s in the man page" % (short, long))
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def test_debian_package(ctx):
    """cpack -G DEB gives a package that dpkg installs (into a root of its
    own, with the system's package database copied in so that its
    dependencies are checked) and that works from anywhere."""
    check(ctx.build is not None, "needs --build")
    for tool in ("cpack", "dpkg-deb"):
        if not shutil.which(tool):
            skip("%s is not installed" % tool)
    work = tempfile.mkdtemp(prefix="korvel-e2e-deb-")
    try:
        r = subprocess.run(["cpack", "-G", "DEB", "--config",
                            os.path.join(ctx.build, "CPackConfig.cmake"), "-B", work],
                           cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "cpack: %s" % r.stdout.decode(errors="replace"))
        debs = [f for f in os.listdir(work) if f.endswith(".deb")]
        check(len(debs) == 1, "one package: %r" % debs)
        deb = os.path.join(work, debs[0])
        # The package is korvel, of the program's version, for this machine,
        # and its file is named as Debian names it from those three.
        control = dict(line.split(": ", 1) for line in subprocess.run(
            ["dpkg-deb", "-f", deb, "Package", "Version", "Architecture"],
            stdout=subprocess.PIPE).stdout.decode().splitlines() if ": " in line)
        version = subprocess.run([ctx.korvel, "--version"],
                                 stdout=subprocess.PIPE).stdout.decode().split("\n")[0]
        arch = subprocess.run(["dpkg", "--print-architecture"],
                              stdout=subprocess.PIPE).stdout.decode().strip()
        check(control.get("Package") == "korvel", "package name: %r" % control)
        check(version == "korvel " + control.get("Version", ""), "version %r, %r" % (version, control))
        check(control.get("Architecture") == arch, "architecture: %r, not %s" % (control, arch))
        check(debs == ["korvel_%s_%s.deb" % (control["Version"], arch)], "file name: %r" % debs)
        contents = subprocess.run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE).stdout.decode()
        for path in ("./usr/bin/korvel", "./usr/share/korvel/korvel.hlp",
                     "./usr/share/man/man1/korvel.1.gz",
                     "./usr/share/bash-completion/completions/korvel",
                     "./usr/share/doc/korvel/README.md", "./usr/share/doc/korvel/copyright",
                     "./usr/share/doc/korvel/changelog.gz",
                     "./usr/share/doc/korvel/examples/contest.DAT",
                     "./usr/share/doc/korvel/examples/rtty_sprint.DAT"):
            check(re.search(r" %s$" % re.escape(path), contents, re.M), "%s in the package" % path)
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Depends",
                                 "Recommends", "Suggests"],
                                stdout=subprocess.PIPE).stdout.decode()
        check("Package: korvel" in fields and "Version: 1.6" in fields and "libncursesw6" in fields,
              "control fields: %r" % fields)
        # On a minimal system the completion and the man page need these.
        check(re.search(r"^Recommends: .*\bbash-completion\b", fields, re.M)
              and re.search(r"^Suggests: .*\bman-db\b", fields, re.M),
              "Recommends bash-completion, Suggests man-db: %r" % fields)

        root = os.path.join(work, "root")
        if os.geteuid() == 0 and shutil.which("dpkg"):
            admin = os.path.join(root, "var", "lib", "dpkg")
            for d in ("info", "updates", "triggers"):
                os.makedirs(os.path.join(admin, d))
            shutil.copy("/var/lib/dpkg/status", os.path.join(admin, "status"))
            open(os.path.join(admin, "available"), "w").close()
            r = subprocess.run(["dpkg", "--root=" + root, "--log=/dev/null", "-i", deb],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            check(r.returncode == 0 and b"Setting up korvel" in r.stdout,
                  "dpkg -i: %r" % (r.stdout + r.stderr[-2000:]))
        else:
            r = subprocess.run(["dpkg-deb", "-x", deb, root], stderr=subprocess.PIPE)
            check(r.returncode == 0, "dpkg-deb -x: %r" % r.stderr)
        binary = os.path.join(root, "usr", "bin", "korvel")

        # The example log converts from another directory, as documented.
        example = os.path.join(root, "usr", "share", "doc", "korvel", "examples", "contest.DAT")
        r = subprocess.run([binary, "-q", "-o", "-", example], cwd=work, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        expected = open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read()
        check(r.returncode == 0 and r.stdout == expected, "packaged example: %r" % r.stderr)
        help_from_elsewhere(binary, "the package")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_debian_package_lintian(ctx):
    """The package as Debian's own checker sees it: lintian finds no error
    and no warning. The changelog's newest entry is this version by the
    package's maintainer, and apt takes the package as the README installs
    it (apt install ./korvel_....deb), its dependencies resolved."""
    check(ctx.build is not None, "needs --build")
    for tool in ("cpack", "dpkg-deb"):
        if not shutil.which(tool):
            skip("%s is not installed" % tool)
    if not shutil.which("lintian"):
        skip("lintian is not installed (scripts/build.sh installs it as root: apt-get install "
             "lintian)")
    work = tempfile.mkdtemp(prefix="korvel-e2e-lintian-")
    try:
        r = subprocess.run(["cpack", "-G", "DEB", "--config",
                            os.path.join(ctx.build, "CPackConfig.cmake"), "-B", work],
                           cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "cpack: %s" % r.stdout.decode(errors="replace"))
        debs = [f for f in os.listdir(work) if f.endswith(".deb")]
        check(len(debs) == 1, "one package: %r" % debs)
        deb = os.path.join(work, debs[0])

        r = subprocess.run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0",
                            deb], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=110)
        out = r.stdout.decode(errors="replace")
        found = [l for l in out.split("\n") if re.match(r"[EW]: ", l)]
        check(r.returncode == 0 and not found,
              "lintian (status %d): %s%s" % (r.returncode, out, r.stderr.decode(errors="replace")))

        fields = subprocess.run(["dpkg-deb", "-f", deb, "Version", "Maintainer"],
                                stdout=subprocess.PIPE).stdout.decode()
        version = re.search(r"^Version: (.+)$", fields, re.M).group(1)
        maintainer = re.search(r"^Maintainer: (.+)$", fields, re.M).group(1)
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        changelog = os.path.join(work, "changelog")
        with open(changelog, "wb") as f:
            f.write(gzip.open(os.path.join(root, "usr/share/doc/korvel/changelog.gz")).read())
        if shutil.which("dpkg-parsechangelog"):
            newest = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"],
                                    stdout=subprocess.PIPE).stdout.decode().strip()
            by = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", "Maintainer"],
                                stdout=subprocess.PIPE).stdout.decode().strip()
            check(newest == version and by == maintainer,
                  "changelog: %s by %s; package: %s by %s" % (newest, by, version, maintainer))

        if shutil.which("apt-get"):
            r = subprocess.run(["apt-get", "install", "-s", "./" + debs[0]], cwd=work,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=110)
            out = r.stdout.decode(errors="replace")
            check(r.returncode == 0 and re.search(r"^Inst korvel ", out, re.M),
                  "apt-get install -s ./%s: %s" % (debs[0], out))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def program_options(binary):
    """The long options --help lists, as completion offers them: NAME= for
    one that takes an argument."""
    usage = subprocess.run([binary, "--help"], stdout=subprocess.PIPE).stdout.decode()
    return re.findall(r"^  (?:-\w, |    )(--[\w-]+=?)", usage, re.M)


def program_field_names(binary):
    """The ADIF field of each letter a-y of --column, as the program writes it."""
    line = (logs.qso_line(1) + "\r\n").encode("latin-1")
    names = []
    for letter in "abcdefghijklmnopqrstuvwxy":
        r = subprocess.run([binary, "-q", "-o", "-", "-x", "54-60:" + letter, "-"], input=line,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        m = re.search(rb"<(\w+):\d+>[^<]*<eor>", r.stdout)
        check(r.returncode == 0 and m, "-x 54-60:%s: %r %r" % (letter, r.stdout[-80:], r.stderr))
        names.append(m.group(1).decode())
    return names


def test_help_file_names_every_option_and_status(ctx):
    """The help file (F10) keeps up with the program: every option --help
    lists, with its letter, and every exit status it names, in the table
    of chapter 10."""
    usage = subprocess.run([ctx.korvel, "--help"], stdout=subprocess.PIPE).stdout.decode()
    text = open(os.path.join(ctx.source, "korvel.hlp"), "rb").read().decode("ascii")
    words = " ".join(text.split())
    options = re.findall(r"^  (?:(-\w), |    )(--[\w-]+)", usage, re.M)
    check(len(options) > 10, "options in --help: %r" % options)
    for short, long in options:
        check(re.search(re.escape(long) + r"\b", words) and
              (not short or re.search(r"(^|[ (])%s[ ,.)]" % re.escape(short), words)),
              "option %s %s in korvel.hlp" % (short, long))
    said = " ".join(usage[usage.index("Exit status:"):].split("\n\n")[0].split())
    statuses = re.findall(r"(?:status:|,) (\d+(?:\+N)?) ", said)
    table = [m.lower() for m in re.findall(r"^  (\d+(?:\+n)?) {2,}", text.replace("\r", ""), re.M)]
    check(len(statuses) >= 4 and [x.lower() for x in statuses] == table,
          "exit statuses: --help %r, korvel.hlp %r" % (statuses, table))


def test_bash_completion(ctx):
    """Tab in an interactive bash with bash-completion and our script loaded:
    field names after the colon of START-END:FIELD (a word break for
    readline), options, and logs. What is offered agrees with the program:
    every long option of --help, every field name of the letters a-y."""
    lib = "/usr/share/bash-completion/bash_completion"
    if not os.path.isfile(lib):
        skip("bash-completion is not installed (scripts/build.sh installs it as root)")
    script = os.path.join(ctx.source, "completion", "korvel.bash")
    prompt = "e2e$ "
    with Session(ctx.korvel, name="completion") as s:
        for name in ("day1.dat", "day2.DAT", "notes.txt", "old.adi", "a:b.dat"):
            s.write(name, b"")
        os.mkdir(s.path("logs"))
        s.shell("source %s && source %s" % (shlex.quote(lib), shlex.quote(script)))
        s.wait_prompt()

        def typed(text):
            s.clear()
            s.type(text)
            s.wait_row(1, prompt + text)

        def done():
            s.send("C-u")
            s.wait_prompt()

        # One Tab: the line as readline leaves it. The cursor shows whether
        # a space was added (a whole word) or not (a common prefix, "=").
        for line, completed in (
                ("korvel -x 54-64:na", "korvel -x 54-64:name "),
                ("korvel --column=54-64:na", "korvel --column=54-64:name "),
                ("korvel -x54-64:na", "korvel -x54-64:name "),
                ("korvel --column 54.5-60:ve", "korvel --column 54.5-60:ve_prov "),
                ("korvel -x 54-64:qs", "korvel -x 54-64:qsl"),
                ("korvel --col", "korvel --column="),
                ("korvel -o ol", "korvel -o old.adi "),
                ("korvel --report=no", "korvel --report=notes.txt "),
                ("korvel da", "korvel day"),
                ("korvel lo", "korvel logs/"),
                ("korvel a:", "korvel a:b.dat ")):
            typed(line)
            s.send("Tab")
            s.wait_row(1, prompt + completed)
            check(s.cursor() == (1, len(prompt + completed) + 1),
                  "%r: cursor at %r after %r" % (line, s.cursor(), completed))
            done()

        # Two Tabs: the candidates, listed between the line and its copy.
        def listed(line):
            typed(line)
            s.send("Tab")
            s.send("Tab")
            text = s.wait_for(lambda t: [r for r in t.split("\n") if r.strip()][-1].rstrip()
                              == (prompt + line).rstrip() and t.count(prompt) == 2,
                              what="the candidates of %r" % line)
            rows = [r for r in text.split("\n") if r.strip()]
            done()
            return sorted(" ".join(rows[1:-1]).split())

        got = listed("korvel --")
        want = sorted(program_options(ctx.korvel) + ["--"])
        check(len(want) > 10 and got == want, "options offered %r, --help lists %r" % (got, want))
        got = listed("korvel -x 54-64:")
        want = sorted(program_field_names(ctx.korvel))
        check(got == want, "field names offered %r, the program writes %r" % (got, want))
        got = listed("korvel --column=54-64:s")
        check(got == [n for n in want if n.startswith("s")], "fields with s: %r" % got)
        check(listed("korvel --comment-column=") == ["1", "2"], "comment column")
        got = listed("korvel ")
        check(got == ["a:b.dat", "day1.dat", "day2.DAT", "logs/"], "logs and directories: %r" % got)
