"""sonabrix.cluster on a LocalCluster of two worker processes: the outputs and records of
`sonabrix batch` on the same tree, a bad file among good ones, a worker killed while it converts
(its file is converted again, once), the command joining a running scheduler, and refusals."""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time

import dask
import pytest
from distributed import Client, LocalCluster

import sonabrix
from sonabrix.cluster import LOCAL_SCHEDULER, convert_tree
from conftest import tone_samples, write_pcm

BAD = "broken/bad.wav"
# A name that is no UTF-8 (Latin-1 "é"), as os.fsdecode gives it.
NOT_UTF8 = os.fsdecode(b"deep/caf\xe9.wav")


def make_tree(top, seconds=1.0):
    """Sources of three shapes in nested folders, an upper-case extension, a name that is no
    UTF-8, a file named .wav that is none, and a file that is no WAV file by name."""
    for name, rate, channels in [("top.wav", 44100, 2), ("deep/er/mono.WAV", 8000, 1),
                                 ("deep/wide.wav", 22050, 2), (NOT_UTF8, 8000, 1)]:
        (top / name).parent.mkdir(parents=True, exist_ok=True)
        write_pcm(top / name, tone_samples(rate, channels, seconds), rate)
    (top / BAD).parent.mkdir(parents=True)
    (top / BAD).write_bytes(b"RIFF, but no WAVE in it")
    (top / "notes.txt").write_text("no")
    return top


def batch(in_dir, out_dir, options):
    """`sonabrix batch --json`: its exit status, its file records by path and its summary."""
    program = pathlib.Path(os.environ["SONABRIX_BUILD_DIR"]) / "bin" / "sonabrix"
    run = subprocess.run([program, "batch", in_dir, out_dir, *options, "--json"],
                         capture_output=True, text=True)
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    return run.returncode, {r["path"]: r for r in lines[:-1]}, lines[-1]


def files_under(top):
    """The files under top and their bytes, but the record a batch keeps of what it made."""
    return {str(p.relative_to(top)): p.read_bytes() for p in sorted(top.rglob("*"))
            if p.is_file() and p.name != ".sonabrix.outputs"}


def without_seconds(record):
    return {k: v for k, v in record.items() if k != "seconds"}


def as_json(path):
    """A record's path as the JSON lines write it: bytes that are no UTF-8 replaced."""
    return os.fsencode(path).decode("utf-8", "replace")


def local_cluster():
    # The scheduler convert_tree's own cluster has: one more run for a task whose worker died.
    with dask.config.set(LOCAL_SCHEDULER):
        return LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                            dashboard_address=":0")


@pytest.fixture(scope="module")
def cluster():
    with local_cluster() as c:
        yield c


@pytest.fixture(scope="module")
def client(cluster):
    with Client(cluster) as c:
        yield c


# (keyword arguments of convert_tree, the same options for the batch)
OPTION_SETS = [
    ({"tag": "IMA ADPCM", "format": "22.050 kHz, 4 Bit, Mono"},
     ["--tag", "IMA ADPCM", "--format", "22.050 kHz, 4 Bit, Mono"]),
    ({"tag": "IMA ADPCM"}, ["--tag", "IMA ADPCM"]),
    ({"channels": 1, "bits": 8}, ["--channels", "1", "--bits", "8"]),
    ({}, []),
    ({"tag": "Microsoft ADPCM", "start": 0.5, "length": 1.25},
     ["--tag", "Microsoft ADPCM", "--start", "0.5", "--length", "1.25"]),
]


@pytest.mark.parametrize("kwargs, options", OPTION_SETS)
def test_outputs_and_records_are_those_of_the_batch(client, tmp_path, kwargs, options):
    tree = make_tree(tmp_path / "in", seconds=2.5)
    status, expected, summary = batch(tree, tmp_path / "batch", options)
    assert status == 1
    report = convert_tree(tree, tmp_path / "cluster", client=client, **kwargs)
    assert files_under(tmp_path / "cluster") == files_under(tmp_path / "batch")
    assert len(files_under(tmp_path / "cluster")) == 4
    got = {r["path"]: r for r in report.records}
    assert got[NOT_UTF8]["outcome"] == "converted"
    assert {as_json(p): without_seconds({**r, "path": as_json(p)}) for p, r in got.items()} == \
        {p: without_seconds(r) for p, r in expected.items()}
    assert got[BAD]["outcome"] == "failed" and got[BAD]["error_text"] == "Format not supported"
    assert [r["path"] for r in report.failures()] == [BAD]
    assert without_seconds(report.summary) == without_seconds(summary)


def descendants(pid):
    """The processes started by `pid` and by those, from /proc."""
    found = []
    for task in pathlib.Path(f"/proc/{pid}/task").glob("*"):
        try:
            children = (task / "children").read_text().split()
        except OSError:
            continue
        for child in map(int, children):
            found += [child] + descendants(child)
    return found


def outputs_under_way(tree, out_dir):
    """The outputs being written under out_dir by the workers (processes of this one), each as
    the worker's process id and the file it holds open without a name ("FOLDER/#INODE
    (deleted)" in /proc), with the relative path of the file whose output folder that is, in
    the folders of the tree that hold one source."""
    found = {}
    sources = {}
    for p in tree.rglob("*.[wW][aA][vV]"):
        sources.setdefault((out_dir / p.relative_to(tree)).parent, []).append(
            str(p.relative_to(tree)))
    folders = {f: paths[0] for f, paths in sources.items() if len(paths) == 1}
    for pid in descendants(os.getpid()):
        try:
            fds = list(pathlib.Path(f"/proc/{pid}/fd").iterdir())
        except OSError:
            continue
        for fd in fds:
            try:
                target = os.readlink(fd)
            except OSError:
                continue
            folder = pathlib.Path(target).parent
            if target.endswith(" (deleted)") and folder in folders:
                found[(pid, target)] = folders[folder]
    return found


def convert_killing(tree, out_dir, kills):
    """convert_tree on a cluster of its own, killing the worker of the first file seen under way,
    and again each time a new run of that file is seen, `kills` times in all; the report and
    the file."""
    with local_cluster() as cluster, Client(cluster) as client:
        result = {}
        runner = threading.Thread(target=lambda: result.update(report=convert_tree(
            tree, out_dir, tag="MPEG Layer-3", client=client)))
        runner.start()
        victim = None
        killed = set()  # the runs killed: a worker's process and the file it wrote
        while len(killed) < kills and runner.is_alive():
            for (pid, written), path in outputs_under_way(tree, out_dir).items():
                if (pid, written) not in killed and victim in (None, path):
                    os.kill(pid, signal.SIGKILL)
                    victim = path
                    killed.add((pid, written))
                    break
            time.sleep(0.005)
        runner.join(timeout=300)
        assert len(killed) == kills, "the runs ended before the worker could be killed"
        return result["report"], victim


@pytest.mark.parametrize("kills, outcome", [(1, "converted"), (2, "failed")])
def test_a_worker_killed_while_it_converts(tmp_path, kills, outcome):
    """Killed once, the file's task runs again on a worker alive and the file is converted;
    killed on that run too, the file fails and the others still convert."""
    tree = make_tree(tmp_path / "in", seconds=30)
    report, victim = convert_killing(tree, tmp_path / "cluster", kills)
    got = {r["path"]: r for r in report.records}
    assert got[victim]["outcome"] == outcome
    assert sorted(r["path"] for r in report.failures()) == sorted(
        [BAD] + ([victim] if outcome == "failed" else []))
    batch(tree, tmp_path / "batch", ["--tag", "MPEG Layer-3"])
    expected = files_under(tmp_path / "batch")
    outputs = files_under(tmp_path / "cluster")
    if outcome == "failed":
        assert got[victim]["error_text"] == "Worker lost twice while converting the file"
        del expected[victim]
    # Complete outputs, the batch's bytes; no killed run leaves a file.
    assert outputs == expected


def run_module(*args):
    return subprocess.run([sys.executable, "-m", "sonabrix.cluster", *map(str, args)],
                          capture_output=True, text=True)


def test_the_command_joins_a_running_scheduler(cluster, tmp_path):
    tree = make_tree(tmp_path / "in")
    _, expected, summary = batch(tree, tmp_path / "batch", ["--rate", "16000"])
    run = run_module(tree, tmp_path / "cluster", "--rate", "16000", "--json",
                     "--scheduler", cluster.scheduler_address)
    assert run.returncode == 1, run.stderr
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    assert {r["path"]: without_seconds(r) for r in lines[:-1]} == \
        {p: without_seconds(r) for p, r in expected.items()}
    assert without_seconds(lines[-1]) == without_seconds(summary)
    assert f"error 1: Format not supported: {BAD}\n" in run.stderr
    assert files_under(tmp_path / "cluster") == files_under(tmp_path / "batch")


@pytest.mark.parametrize("args, status, words", [
    (["--tag", "Nothing such", "--format", "x"], 1, 'no installed tag is named "Nothing such"'),
    (["--tag", "pcm", "--format", "x"], 1, 'tag "pcm" has no format "x"'),
    (["--rate", "8000", "--channels", "1", "--bits", "3"], 1,
     "error 1: the options name no format for a source of 44100 Hz, 2 channels, 16 bits: top.wav"),
    (["--rate", "8000", "--format", "x"], 2, "give no --format"),
    (["--start", "soon"], 2, "--start"),
])
def test_the_command_refuses_what_names_no_format(cluster, tmp_path, args, status, words):
    tree = make_tree(tmp_path / "in")
    run = run_module(tree, tmp_path / "out", *args, "--scheduler", cluster.scheduler_address)
    assert run.returncode == status
    assert words in run.stderr
    assert not any((tmp_path / "out").rglob("*.wav"))


def test_folders_that_cannot_be_used(client, tmp_path):
    tree = make_tree(tmp_path / "in")
    with pytest.raises(ValueError, match="is the input folder"):
        convert_tree(tree, tree, client=client)
    with pytest.raises(ValueError, match="no input folder"):
        convert_tree(tmp_path / "missing", tmp_path / "out", client=client)
    # The output folder inside the input folder is left out of the walk.
    report = convert_tree(tree, tree / "deep" / "out", client=client)
    assert sorted(r["path"] for r in report.records) == sorted(
        ["top.wav", "deep/er/mono.WAV", "deep/wide.wav", NOT_UTF8, BAD, "notes.txt"])
    with pytest.raises(sonabrix.Error):
        convert_tree(tree, tmp_path / "out", tag="Nothing such", format="x", client=client)


@pytest.mark.parametrize("link, number, words", [
    ("../in/b.wav", 11, "Destination is a file of the source tree"),
    ("../elsewhere/e.wav", 11, "Destination is a file of the source tree"),
    ("a.wav", 20, "Destination is a loop of symbolic links"),
])
def test_no_link_in_the_output_tree_leads_to_a_source_being_written(client, tmp_path, link,
                                                                     number, words):
    """As the batch: the file fails, the sources and the link stay, the others convert."""
    (tmp_path / "in").mkdir()
    (tmp_path / "elsewhere").mkdir()
    for name, rate in [("in/a.wav", 8000), ("in/b.wav", 11025), ("elsewhere/e.wav", 16000)]:
        write_pcm(tmp_path / name, tone_samples(rate, 1, 0.5), rate)
    (tmp_path / "in" / "e.wav").symlink_to("../elsewhere/e.wav")
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "a.wav").symlink_to(link)
    before = {n: (tmp_path / n).read_bytes() for n in ("in/a.wav", "in/b.wav", "elsewhere/e.wav")}
    report = convert_tree(tmp_path / "in", tmp_path / "out", tag="CCITT u-Law", client=client)
    records = {r["path"]: r for r in report.records}
    assert records["a.wav"]["outcome"] == "failed"
    assert records["a.wav"]["error_number"] == number
    assert records["a.wav"]["error_text"].startswith(words)
    assert {n: (tmp_path / n).read_bytes() for n in before} == before
    assert os.readlink(tmp_path / "out" / "a.wav") == link
    assert records["b.wav"]["outcome"] == records["e.wav"]["outcome"] == "converted"
    assert sorted(os.listdir(tmp_path / "out")) == ["a.wav", "b.wav", "e.wav"]


def content_tree(top, tmp_path):
    """Sources told by their content: an MP3 file made by lame, a WAV named .dat, an MP3 named
    .wav, WAV files without an extension or hidden, a text, a text named .mp3, and two sources
    of one output name."""
    wav = tmp_path / "tone.wav"
    write_pcm(wav, tone_samples(22050, 1, 0.5), 22050)
    mp3 = tmp_path / "tone.mp3"
    subprocess.run(["lame", "--quiet", "-b", "64", wav, mp3], check=True)
    files = {"song.mp3": mp3, "sub/take.dat": wav, "sub/odd.wav": mp3, "sub/noname": wav,
             ".hidden": wav, "a.b.mp3": mp3, "clash/x.wav": wav, "clash/x.mp3": mp3}
    for name, source in files.items():
        (top / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, top / name)
    (top / "notes.txt").write_text("a text, no audio")
    (top / "damaged.mp3").write_text("a text, no audio")
    return top


@pytest.mark.skipif(shutil.which("lame") is None, reason="no lame to make MP3 files with")
def test_sources_are_picked_by_content_as_the_batch_picks_them(cluster, tmp_path):
    tree = content_tree(tmp_path / "in", tmp_path)
    status, expected, summary = batch(tree, tmp_path / "batch", [])
    assert status == 1
    run = run_module(tree, tmp_path / "cluster", "--json", "-v",
                     "--scheduler", cluster.scheduler_address)
    assert run.returncode == 1, run.stderr
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    got = {r["path"]: without_seconds(r) for r in lines[:-1]}
    assert got == {p: without_seconds(r) for p, r in expected.items()}
    assert without_seconds(lines[-1]) == without_seconds(summary)
    assert sorted(files_under(tmp_path / "cluster")) == [
        ".hidden.wav", "a.b.wav", "song.wav", "sub/noname.wav", "sub/odd.wav", "sub/take.wav"]
    assert files_under(tmp_path / "cluster") == files_under(tmp_path / "batch")
    assert {p: (r["skip_reason"], r["skip_text"]) for p, r in got.items()
            if r["outcome"] == "skipped"} == {
        "notes.txt": ("not_audio", "not audio"),
        "clash/x.wav": ("name_clash", "would overwrite clash/x.wav made from clash/x.mp3"),
        "clash/x.mp3": ("name_clash", "would overwrite clash/x.wav made from clash/x.wav")}
    assert got["damaged.mp3"]["error_text"] == "Format not supported"
    assert lines[-1]["skipped_by"] == {"existing": 0, "not_audio": 1, "no_source": 0,
                                       "name_clash": 2}
    assert "skipped: not audio: notes.txt\n" in run.stderr
    assert "skipped: 1 not audio, 2 would overwrite another's output\n" in run.stderr
    # Files that hold no audio alone skipped: all was done.
    shutil.rmtree(tree / "clash")
    (tree / "damaged.mp3").unlink()
    run = run_module(tree, tmp_path / "again", "--scheduler", cluster.scheduler_address)
    assert run.returncode == 0, run.stderr
    assert "skipped: not audio" not in run.stderr
