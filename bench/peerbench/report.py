"""The report: tables, targets and the plot of one run (bench/results/)."""

import os
import statistics

from .check_bench import check_table
from .measurements import SOURCE_WAYS, med

SIZES = {"1x": "demo payload", "5x": "demo payload x5", "small": "5000 files of 4 KB"}


def fmt(v, n=3):
    return "-" if v is None else f"{v:.{n}f}"


def cell(runs, key, n=3, scale=1.0):
    m, lo, hi = med(runs, key)
    return f"{m * scale:.{n}f} ({lo * scale:.{n}f}-{hi * scale:.{n}f})"


def silent_table(size, entries, cs):
    total = sum(s for _, s, _ in entries)
    floor = next(c for c in cs if c.key == "floor-buffer")
    floor_x = med(floor.runs, "extraction")[0]
    lines = [f"### {size}: {SIZES[size]}, {len(entries)} files, {total / 1e6:.1f} MB", "",
             "| contender | wall s | before extraction s | extraction s | after extraction s "
             "| extraction / floor through a buffer | CPU s | peak RssAnon MB | peak RssFile MB | peak RSS MB |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for c in cs:
        x = med(c.runs, "extraction")[0]
        lines.append(f"| {c.label} | {cell(c.runs, 'wall')} | {cell(c.runs, 'before')} | "
                     f"{cell(c.runs, 'extraction')} | {cell(c.runs, 'after')} | {x / floor_x:.2f} | "
                     f"{med(c.runs, 'cpu')[0]:.2f} | {max(r['rss_anon_kb'] for r in c.runs) / 1024:.1f} | "
                     f"{max(r['rss_file_kb'] for r in c.runs) / 1024:.1f} | "
                     f"{max(r['hwm_kb'] for r in c.runs) / 1024:.1f} |")
    return lines


def summary(c):
    if not c.runs:
        return None
    return {k: med(c.runs, k)[0] for k in ("wall", "before", "extraction", "after", "cpu")} | {
        "rss_anon_mb": max(r["rss_anon_kb"] for r in c.runs) / 1024,
        "rss_file_mb": max(r["rss_file_kb"] for r in c.runs) / 1024,
        "hwm_mb": max(r["hwm_kb"] for r in c.runs) / 1024}


def targets(data):
    """[(target, measured, met)] for what this run measured."""
    out = []
    s = data.get("silent", {})
    for size in ("1x", "5x", "small"):
        if size in s and "nsis-store" in s[size]:
            dv, nsis = s[size]["dv"], s[size]["nsis-store"]
            f = nsis["extraction"] / dv["extraction"]
            out.append((f"extraction at least 1.5x faster than NSIS stored, {size}",
                        f"{f:.2f}x ({dv['extraction']:.3f} s against {nsis['extraction']:.3f} s)",
                        f >= 1.5))
    for size in ("1x", "5x", "small"):
        if size in s and "floor-buffer" in s[size]:
            dv, floor = s[size]["dv"], s[size]["floor-buffer"]
            ratio = dv["extraction"] / floor["extraction"]
            out.append((f"extraction at most 1.1x the raw-write floor through a buffer, {size}",
                        f"{ratio:.2f} ({dv['extraction']:.3f} s against "
                        f"{floor['extraction']:.3f} s)", ratio <= 1.1))
    a = data.get("anatomy")
    if a:
        fixed = a["fixed_waits"]
        out.append(("whole silent run at most its fixed waits + 0.15 s, 1x",
                    f"{a['wall']:.3f} s = fixed waits {fixed:.3f} s (reporter "
                    f"{fmt(a.get('reporter'))}, sleep 1.000, event command {fmt(a.get('event'))}, "
                    f"uninstall.dat 0.200) + {a['wall'] - fixed:.3f} s; the main thread returned "
                    f"{fmt(a.get('poll'))} s after the worker ended", a["wall"] - fixed <= 0.15))
    if "1x" in s and "5x" in s:
        g = s["5x"]["dv"]["rss_anon_mb"] - s["1x"]["dv"]["rss_anon_mb"]
        out.append(("private memory growth 1x to 5x under 5 MB",
                    f"{g:+.1f} MB ({s['1x']['dv']['rss_anon_mb']:.1f} to "
                    f"{s['5x']['dv']['rss_anon_mb']:.1f} MB RssAnon)", g < 5))
    c = data.get("check", {}).get("1x")
    if c:
        with_ = statistics.median(r["wall"] for r in c["dv"])
        without = statistics.median(r["wall"] for r in c["nocheck"])
        d = 100 * (with_ - without) / without
        out.append(("silent run with the package check under 2 % longer than without it, 1x",
                    f"{d:+.1f} % ({with_:.3f} s against {without:.3f} s)", d < 2))
    w = data.get("wizard")
    if w:
        for page in ("welcome", "custom"):
            worst = max(w[page], key=lambda k: w[page][k]["installer"])
            v = w[page][worst]["installer"] * 100
            out.append((f"wizard idle on the {page} page under 1 % of a core",
                        f"{v:.2f} % at most ({worst})", v < 1))
        memory = memory_by_opening(w)
        if len(memory) > 1:
            (first, a), (last, b) = list(memory.items())[0], list(memory.items())[-1]
            out.append((f"wizard private memory after {last} openings of the custom page within "
                        f"3 MB of its memory after {first}",
                        f"{(b - a) / 1024:+.1f} MB ({a / 1024:.1f} to {b / 1024:.1f} MB RssAnon)",
                        b - a < 3 * 1024))
        for key, place in (("progress", "cursor resting where it clicked"),
                           ("progress_away", "cursor off the window")):
            if key in w:
                d = w[key]["steady"]
                v = d["installer without the worker"] * 100
                out.append((f"progress page under 2 % of a core on top of the worker, {place}",
                            f"{v:.2f} % over the steady animation (UI thread "
                            f"{d['UI thread'] * 100:.2f} %; whole page "
                            f"{w[key]['installer without the worker'] * 100:.2f} %)", v < 2))
    return out


def sizes_table(sizes, labels):
    """Each installer file against the payload it carries."""
    keys = ["dv", "nsis-store", "nsis-zlib", "nsis-lzma", "msi", "floor"]
    names = dict(labels, floor="raw-write floor (both ways: one file)")
    shown = [k for k in keys if any(k in row for row in sizes.values())]
    lines = ["| payload | payload MB | " + " | ".join(names.get(k, k) for k in shown) + " |",
             "|---|---|" + "---|" * len(shown)]
    for size, row in sizes.items():
        p = row["payload"]
        cells = [f"{row[k] / 1e6:.1f} MB ({row[k] / p:.2f})" if k in row else "-" for k in shown]
        lines.append(f"| {size} | {p / 1e6:.1f} | " + " | ".join(cells) + " |")
    return lines


CAUSES = (("minflt", "minor faults", 0), ("majflt", "major faults", 0),
          ("cached_before", "its file cached before, share", 2),
          ("own_share", "CPUs the installing process had during the extraction", 2),
          ("others_share", "CPUs the rest of the machine had meanwhile", 2),
          ("runnable", "runnable tasks (mean)", 1))


def causes_table(runs, labels):
    """Each contender's runs split at their median extraction: what the slower half
    had that the faster did not; and the correlation of the extraction with each."""
    lines = ["| size | contender | runs | extraction s, faster half / slower half | "
             + " | ".join(f"{what}, faster / slower (r)" for _, what, _ in CAUSES) + " |",
             "|---|---|---|---|" + "---|" * len(CAUSES)]
    for size, by_key in runs.items():
        for key, rs in by_key.items():
            rs = [r for r in rs if "minflt" in r]
            if len(rs) < 4:
                continue
            rs = sorted(rs, key=lambda r: r["extraction"])
            fast, slow = rs[:len(rs) // 2], rs[(len(rs) + 1) // 2:]
            ext = [r["extraction"] for r in rs]

            def mean(part, k):
                v = [r[k] for r in part if r.get(k) is not None]
                return statistics.fmean(v) if v else None

            cells = []
            for k, _, n in CAUSES:
                v = [r.get(k) for r in rs]
                r = "-"
                if all(x is not None for x in v) and len(set(v)) > 1 and len(set(ext)) > 1:
                    r = f"{statistics.correlation(ext, v):+.2f}"
                cells.append(f"{fmt(mean(fast, k), n)} / {fmt(mean(slow, k), n)} ({r})")
            lines.append(f"| {size} | {labels.get(key, key)} | {len(rs)} | "
                         f"{mean(fast, 'extraction'):.3f} / {mean(slow, 'extraction'):.3f} | "
                         + " | ".join(cells) + " |")
    return lines


def anatomy_table(a, labels):
    rows = [
        ("process start .. reporter started", a.get("start_to_reporter"), "work"),
        ("\"startinstall\" reporter (waited for, at most 1000 ms)", a.get("reporter"), "wait"),
        ("reporter ended .. worker started", a.get("reporter_to_worker"), "work"),
        ("worker started .. target directory (the 1000 ms sleep)", a.get("worker_to_extraction"),
         "wait"),
        ("extraction", a.get("extraction"), "work"),
        ("last payload file .. event command started", a.get("extraction_to_event"), "work"),
        ("event command (waited for, at most 3000 ms)", a.get("event"), "wait"),
        ("event command ended .. worker ended (uninstall.dat with its 200 ms wait, links, "
         "registration)", a.get("event_to_worker_end"), "200 ms wait + work"),
        ("worker ended .. main thread returned (it waits on the worker's handle)", a.get("poll"), "wait"),
        ("main thread returned .. process gone", a.get("exit"), "work"),
    ]
    lines = [f"Median of {a['runs']} runs under `perf record` of the scheduler's events:", "",
             "| span | s | kind |", "|---|---|---|"]
    lines += [f"| {name} | {fmt(v)} | {kind} |" for name, v, kind in rows]
    lines += [f"| **whole run** | **{a['wall']:.3f}** | |", "",
              f"The fixed waits: reporter {fmt(a.get('reporter'))} + sleep 1.000 + event "
              f"command {fmt(a.get('event'))} + uninstall.dat 0.200 = {a['fixed_waits']:.3f} s; "
              f"the main thread returned {fmt(a.get('poll'))} s after the worker ended; the "
              f"rest, {a['wall'] - a['fixed_waits']:.3f} s, is work.", "",
              "After the event command (worker): uninstall.dat with its 200 ms wait .. the "
              f"shell links start the desktop process explorer.exe {fmt(a.get('event_to_desktop'))} s; "
              f"desktop started .. first link saved {fmt(a.get('desktop_to_first_link'))} s; "
              f"first link saved .. worker ended (links, each starting winemenubuilder, "
              f"taskbar pins, registration) {fmt(a.get('first_link_to_worker_end'))} s.", ""]
    kinds = list(next(iter(a["cpu"].values())).keys())
    lines += ["Who had the two CPUs during the extraction (CPU seconds within the extraction "
              "window, medians):", "",
              "| contender | " + " | ".join(k for k in kinds) + " |",
              "|---|" + "---|" * len(kinds)]
    for key, v in a["cpu"].items():
        lines.append(f"| {labels.get(key, key)} | " + " | ".join(f"{v[k]:.3f}" for k in kinds) + " |")
    return lines


def memory_by_opening(w):
    """{openings: RssAnon kB} of the wizard part, in the order of the openings (the
    keys come back from peers.json as text)."""
    m = {int(k): v for k, v in (w.get("memory") or {}).items() if v is not None}
    return dict(sorted(m.items()))


def wizard_table(w):
    paint = w["paint"]
    lines = ["| measurement | value |", "|---|---|"]
    for key, what in (("mapped", "process start .. welcome window on the screen"),
                      ("painted", "process start .. first painted welcome page"),
                      ("settled", "process start .. last change of the welcome page")):
        v = [x[key] for x in paint]
        lines.append(f"| {what} | {statistics.median(v):.3f} s ({min(v):.3f}-{max(v):.3f}, "
                     f"{len(v)} starts) |")
    a = w.get("paint_anatomy")
    if a:
        lines.append(f"| one start under perf: process start .. reporter started / the "
                     f"\"startinstall\" reporter (waited for, at most 1000 ms) / reporter ended "
                     f".. first paint | {fmt(a.get('start_to_reporter'))} s / "
                     f"{fmt(a.get('reporter'))} s / {fmt(a.get('reporter_to_paint'))} s; the "
                     f"installer's CPU until the first paint {a['installer_cpu']:.3f} s (main "
                     f"thread {a['main_thread_cpu']:.3f} s) |")

    def helpers(d):
        return ", ".join(f"{k} {d[k] * 100:.2f} %" for k in ("wineserver", "explorer.exe", "Xvfb")
                         if k in d)
    for page, what in (("welcome", "welcome page, idle"), ("custom", "custom page, idle")):
        for place, d in w[page].items():
            lines.append(f"| {what}, {place}, {d['seconds']:.1f} s | installer "
                         f"{d['installer'] * 100:.2f} % of a core (busiest thread "
                         f"{d['busiest thread'] * 100:.2f} %); {helpers(d)} |")
    memory = memory_by_opening(w)
    if memory:
        lines.append("| private memory (RssAnon) on the welcome page after the custom page was "
                     "opened and left with back " + ", ".join(f"{n}" for n in memory) +
                     " times | " + " / ".join(f"{kb / 1024:.1f}" for kb in memory.values()) +
                     " MB |")
    for key, place in (("progress", "cursor resting where it clicked"),
                       ("progress_away", "cursor taken off the window")):
        if key not in w:
            continue
        for d, span in ((w[key], "whole page"), (w[key]["steady"], "steady animation")):
            lines.append(f"| progress page of a quick install, {place}, {span}, "
                         f"{d['seconds']:.1f} s | installer {d['installer'] * 100:.2f} % of a "
                         f"core: worker {d['worker'] * 100:.2f} %, the rest "
                         f"{d['installer without the worker'] * 100:.2f} % (UI thread "
                         f"{d['UI thread'] * 100:.2f} %); {helpers(d)} |")
    return lines


def plot(data, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    s = data["silent"]
    sizes = [k for k in ("1x", "5x", "small") if k in s]
    extra = [k for k in ("source", "wizard") if data.get(k)]
    rows = 2 if extra else 1
    fig, grid = plt.subplots(rows, 3, figsize=(18, 5.5 * rows), squeeze=False)
    axes = list(grid.flat)
    for ax in axes[3 + len(extra):]:
        ax.axis("off")
    # Phases, stacked, per contender and size.
    ax = axes[0]
    labels, before, extraction, after = [], [], [], []
    for size in sizes:
        for key, v in s[size].items():
            labels.append(f"{size} {data['labels'][key]}")
            before.append(v["before"])
            extraction.append(v["extraction"])
            after.append(v["after"])
    y = range(len(labels))
    ax.barh(y, before, color="#bbbbbb", label="before extraction")
    ax.barh(y, extraction, left=before, color="#d62728", label="extraction")
    ax.barh(y, after, left=[a + b for a, b in zip(before, extraction)], color="#1f77b4",
            label="after extraction")
    ax.set_yticks(list(y), labels, fontsize=7)
    ax.invert_yaxis()
    ax.set_xlabel("seconds (median)")
    ax.set_title("Silent install: phases")
    ax.legend(fontsize=7)
    # Extraction against the floor through a buffer.
    ax = axes[1]
    keys = ["dv", "floor-idle", "floor-buffer", "nsis-store", "nsis-zlib", "nsis-lzma", "msi"]
    keys = [k for k in keys if any(k in s[size] for size in sizes)]
    width = 0.8 / len(keys)
    for i, key in enumerate(keys):
        xs = [j + i * width for j, size in enumerate(sizes) if key in s[size]]
        vs = [s[size][key]["extraction"] / s[size]["floor-buffer"]["extraction"]
              for size in sizes if key in s[size]]
        ax.bar(xs, vs, width, label=data["labels"][key])
    ax.axhline(1.1, color="k", linestyle="--", linewidth=0.8)
    ax.set_xticks([j + 0.4 - width / 2 for j in range(len(sizes))], sizes)
    ax.set_ylabel("extraction / the buffered floor's extraction (medians)")
    ax.set_title("Extraction against the floor through a buffer (dashed: 1.1)")
    ax.legend(fontsize=7)
    # Memory.
    ax = axes[2]
    mem_sizes = [x for x in ("1x", "5x") if x in s]
    labels, anon, filed = [], [], []
    for size in mem_sizes:
        for key, v in s[size].items():
            labels.append(f"{size} {data['labels'][key]}")
            anon.append(v["rss_anon_mb"])
            filed.append(v["rss_file_mb"])
    y = range(len(labels))
    ax.barh(y, anon, color="#9467bd", label="peak RssAnon (private)")
    ax.barh(y, filed, left=anon, color="#c5b0d5", label="peak RssFile (file-backed)")
    ax.set_yticks(list(y), labels, fontsize=7)
    ax.invert_yaxis()
    ax.set_xscale("symlog", linthresh=10)
    ax.set_xlabel("MB")
    ax.set_title("Installing process: peak memory")
    ax.legend(fontsize=7)
    at = 3
    if data.get("source"):
        # The same bytes written four ways, against the installers' extraction at 5x.
        ax = axes[at]
        at += 1
        labels = [w for w, _ in SOURCE_WAYS]
        values = [statistics.median(data["source"][w]) for w in labels]
        five = s.get("5x", {})
        for key in ("dv", "nsis-store"):
            if key in five:
                labels.append(data["labels"][key])
                values.append(five[key]["extraction"])
        ax.barh(range(len(labels)), values, color=["#2ca02c"] * len(SOURCE_WAYS) + ["#d62728", "#ff7f0e"])
        ax.set_yticks(list(range(len(labels))), labels, fontsize=7)
        ax.invert_yaxis()
        ax.set_xlabel("seconds (median)")
        ax.set_title("5x: the source of a write / extraction")
    if data.get("wizard"):
        ax = axes[at]
        w = data["wizard"]
        labels, values = [], []
        for page in ("welcome", "custom"):
            for place, d in w[page].items():
                labels.append(f"{page}, {place}")
                values.append(d["installer"] * 100)
        for key, place in (("progress", "cursor where it clicked"),
                           ("progress_away", "cursor off the window")):
            if key in w:
                labels.append(f"progress, {place} (without the worker)")
                values.append(w[key]["steady"]["installer without the worker"] * 100)
        ax.barh(range(len(labels)), values, color="#17becf")
        ax.set_yticks(list(range(len(labels))), labels, fontsize=7)
        ax.invert_yaxis()
        ax.axvline(1, color="k", linestyle="--", linewidth=0.8)
        ax.axvline(2, color="k", linestyle=":", linewidth=0.8)
        ax.set_xlabel("% of one core")
        ax.set_title("Wizard: the installer's CPU (dashed 1 %, dotted 2 %)")
    fig.suptitle(data["header"], fontsize=9)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def write_report(data, out):
    lines = ["# Peer benchmark", "", data["header"], ""]
    if data.get("targets"):
        lines += ["## Targets", "", "| target | measured | met |", "|---|---|---|"]
        lines += [f"| {t} | {m} | {'yes' if ok else '**no**'} |" for t, m, ok in data["targets"]]
        lines.append("")
    if data.get("silent_tables"):
        lines += ["## Silent install", "",
                  "Median (min-max) of the timed runs. Phases: spawn .. birth of the first "
                  "payload file .. latest ctime of a payload file .. exit. Memory: the installing "
                  "process's peaks (/proc every 10 ms; peak RSS is VmHWM).", ""]
        for t in data["silent_tables"]:
            lines += t + [""]
    if data.get("sizes"):
        lines += ["## Installer sizes", "", "Each installer file in MB and against its "
                  "payload (in brackets).", ""]
        lines += sizes_table(data["sizes"], data["labels"]) + [""]
    causes = data.get("causes_runs") or data.get("runs")
    if causes:
        lines += ["## Slow and fast extractions", "",
                  "Each contender's timed runs split at their median extraction; the "
                  "columns give the means of each half and, in brackets, the correlation "
                  "of the extraction with that figure over all runs. Faults: the whole "
                  "process's (getrusage); cached: the share of the program's file in the "
                  "page cache before it started; CPUs: the process's CPU time, and the "
                  "machine's busy CPU time (/proc/stat) less it, each per second of the "
                  "extraction, sampled every 10 ms.", ""]
        lines += causes_table(causes, data["labels"]) + [""]
    if data.get("check"):
        lines += ["## The package check", "",
                  "The check of the installer's own resources (`tests/check_time.exe`, the same "
                  "resources: the first check in its process, and the median of the next ones), "
                  "and the silent run of `DVInstall64.exe` against the bench build without the "
                  "check (`tests/DVInstallNoCheck.exe`), interleaved in one prefix; wall: median "
                  "(min-max).", ""]
        lines += check_table(data["check"]) + [""]
    if data.get("lane32"):
        rs = data["lane32"]
        lines += ["## The 32-bit build in the 32-bit lane", "",
                  "`dist/DVInstall.exe /s` at 1x under WoW64, every 32-bit process run by "
                  "qemu's user-mode i386 emulator (scripts/lane32); median (min-max) of "
                  f"{len(rs)} runs after one warm-up. An emulated figure: the installer's own "
                  "code runs translated, the system calls natively.", "",
                  "| wall s | before extraction s | extraction s | after extraction s | CPU s |",
                  "|---|---|---|---|---|",
                  f"| {cell(rs, 'wall')} | {cell(rs, 'before')} | {cell(rs, 'extraction')} | "
                  f"{cell(rs, 'after')} | {med(rs, 'cpu')[0]:.2f} |", ""]
    if data.get("source"):
        lines += ["## The source of a write", "",
                  "The 5x payload (the installer's own resources, loaded as a data file) "
                  "written to new files by `bench/write_source.c`, from the first creation to "
                  "the last close; median (min-max) of the timed runs.", ""]
        lines += source_table(data["source"], data.get("silent", {})) + [""]
    if data.get("anatomy"):
        lines += ["## The installer's silent run at 1x, span by span", ""]
        lines += anatomy_table(data["anatomy"], data["labels"]) + [""]
        lines += ["Child processes alive during the extraction: "
                  + (", ".join(data["anatomy"]["during_extraction"]) or "none"), ""]
    if data.get("wizard"):
        lines += ["## Wizard", "", "CPU as a share of one core.", ""]
        lines += wizard_table(data["wizard"]) + [""]
    lines += ["![peer benchmark](peers.png)", ""]
    text = "\n".join(lines)
    with open(os.path.join(out, "peers.md"), "w") as f:
        f.write(text)
    return text


# --- the source of a write ------------------------------------------------------------


def source_table(times, silent):
    lines = ["| way | s | against mapped |", "|---|---|---|"]
    mapped = statistics.median(times["mapped"])
    for way, label in SOURCE_WAYS:
        v = times[way]
        m = statistics.median(v)
        lines.append(f"| {label} | {m:.3f} ({min(v):.3f}-{max(v):.3f}) | {m / mapped:.2f} |")
    five = silent.get("5x", {})
    for key, label in (("dv", "the installer's extraction"), ("nsis-store", "NSIS stored's extraction")):
        if key in five:
            lines.append(f"| {label} (silent part, for comparison) | {five[key]['extraction']:.3f} | "
                         f"{five[key]['extraction'] / mapped:.2f} |")
    return lines
