"""A folder tree converted on a Dask cluster: each WAV file one task, the outputs byte for byte
those of `sonabrix batch` on the same tree and options, the records those of its --json.

    python3 -m sonabrix.cluster IN_DIR OUT_DIR --rate 16000 --channels 1 --workers 8
    python3 -m sonabrix.cluster IN_DIR OUT_DIR --tag "IMA ADPCM" --scheduler tcp://host:8786

    from sonabrix.cluster import convert_tree
    report = convert_tree("corpus", "corpus-16k", rate=16000, channels=1, client=client)
    report.summary["failed"], [r for r in report.records if r["outcome"] == "failed"]

Without a client (or --scheduler), a LocalCluster of `workers` processes (one per core by
default) is started for the call and closed after it. The machines of a cluster must see the
folders under the same paths. A task whose worker dies is run once more elsewhere; a second
loss fails the file ("Worker lost"). See docs/cluster.md.
"""

from __future__ import annotations

import argparse
import dataclasses
import itertools
import json
import os
import sys
import time
import uuid
from typing import Any, Callable, Iterable, Optional, Sequence, Tuple, Union

from ._convert import format_request
from ._errors import Error
from ._filetask import FormatOptions, check_format, convert_file
from ._tree import wav_files

# One file's record: the keys and values of a line of `sonabrix batch --json`.
Record = dict[str, Any]
_Take = Callable[[Record], None]

# How many tasks wait on the scheduler at once: the client holds the rest as paths only.
_IN_FLIGHT = 1000

# The scheduler of a LocalCluster: one more run for a task whose worker was lost, then the file
# fails; and a worker is sent only the tasks it runs, so that a worker lost takes no queued
# task's chance with it.
LOCAL_SCHEDULER = {"distributed.scheduler.allowed-failures": 1,
                   "distributed.scheduler.worker-saturation": 1.0}


@dataclasses.dataclass
class Report:
    """What a tree's conversion did: one record per file in the order they ended (the lines of
    `sonabrix batch --json`, a name that is no UTF-8 decoded as os.fsdecode does), and the
    summary line's counts."""
    records: list[Record]
    summary: Record

    def failures(self) -> list[Record]:
        """The records of the files that failed."""
        return [r for r in self.records if r["outcome"] == "failed"]


def convert_tree(in_dir: Union[str, "os.PathLike[str]"], out_dir: Union[str, "os.PathLike[str]"],
                 tag: Optional[str] = None, format: Optional[str] = None,
                 rate: Optional[int] = None, channels: Optional[int] = None,
                 bits: Optional[int] = None, bitrate: Optional[float] = None, start: float = 0,
                 length: float = 0, client: Any = None, workers: Optional[int] = None,
                 on_record: Optional[Callable[[Record], Any]] = None) -> Report:
    """Converts every WAV file under `in_dir` into the same relative path under `out_dir` (its
    folders made as needed), each file one task of the cluster of `client`, or of a LocalCluster
    of `workers` processes started for the call. The format options are those of `sonabrix
    batch` (`start` and `length` in seconds). `on_record(record)` is called with each file's record as it comes. Returns the
    Report; raises sonabrix.Error when the options name no format at all, ValueError for
    folders that cannot be used."""
    started = time.monotonic()
    # As convert() checks them: TypeError or ValueError naming the argument, before any file.
    options = FormatOptions(**format_request(tag, format, rate, channels, bits, bitrate),
                            start=float(start), length=float(length))
    in_dir, out_dir = os.path.abspath(in_dir), os.path.abspath(out_dir)
    if not os.path.isdir(in_dir):
        raise ValueError(f"no input folder: {in_dir}")
    os.makedirs(out_dir, exist_ok=True)
    if os.path.samefile(in_dir, out_dir):
        raise ValueError(f"the output folder is the input folder: {out_dir}")
    check_format(options)
    records: list[Record] = []

    def take(record: Record) -> None:
        records.append(record)
        if on_record is not None:
            on_record(record)

    files: list[Tuple[str, int]] = []
    linked: set[Tuple[int, int]] = set()
    for found in wav_files(in_dir, out_dir, linked):
        if found[1] is None:
            take(_failed(found[0], 0, 1, f"Can't read folder: {found[-1]}"))
        else:
            files.append((found[0], found[1]))
    if client is None:
        with _local_client(workers) as own:
            _run(own, in_dir, out_dir, files, options, frozenset(linked), take)
    else:
        _run(client, in_dir, out_dir, files, options, frozenset(linked), take)
    return Report(records, _summary(records, time.monotonic() - started))


def _local_client(workers: Optional[int]) -> _ClusterClient:
    import dask
    from distributed import Client, LocalCluster

    with dask.config.set(LOCAL_SCHEDULER):
        cluster = LocalCluster(n_workers=workers or os.cpu_count(), threads_per_worker=1,
                               processes=True, dashboard_address=":0")
    return _ClusterClient(cluster, Client(cluster))


class _ClusterClient:
    def __init__(self, cluster: Any, client: Any) -> None:
        self.cluster, self.client = cluster, client

    def __enter__(self) -> Any:
        return self.client

    def __exit__(self, *exc: object) -> None:
        self.client.close()
        self.cluster.close()


def _run(client: Any, in_dir: str, out_dir: str, files: Iterable[Tuple[str, int]],
         options: FormatOptions, linked: frozenset[Tuple[int, int]], take: _Take) -> None:
    from distributed import KilledWorker, as_completed

    token = uuid.uuid4().hex
    waiting = iter(files)
    paths: dict[str, Tuple[str, int]] = {}

    def submit(found: Tuple[str, int]) -> Any:
        path, size = found
        # The key names the file, so that a cluster's dashboard and logs say which it is; keys
        # travel as UTF-8, so the bytes of a name that is none are shown escaped there. The task
        # is given the name's bytes, whatever they are.
        shown = os.fsencode(path).decode("utf-8", "backslashreplace")
        future = client.submit(convert_file, in_dir, out_dir, os.fsencode(path), size, options,
                               linked,
                               key=f"sonabrix-{token}-{shown}", pure=False)
        paths[future.key] = (path, size)
        return future

    running = as_completed([submit(f) for f in itertools.islice(waiting, _IN_FLIGHT)])
    for future in running:
        path, size = paths.pop(future.key)
        try:
            take(future.result())
        except KilledWorker:
            take(_failed(path, size, 1, "Worker lost twice while converting the file"))
        except Exception as e:  # the task could not run there: no package, no such folder
            take(_failed(path, size, 1, f"{type(e).__name__}: {e}"))
        future.release()
        following = next(waiting, None)
        if following is not None:
            running.add(submit(following))


def _failed(path: str, size: int, number: int, text: str) -> Record:
    return {"record": "file", "path": path, "outcome": "failed", "error_number": number,
            "error_text": text, "input_bytes": size, "output_bytes": 0, "seconds": 0.0}


def _summary(records: Sequence[Record], seconds: float) -> Record:
    counts = {o: sum(r["outcome"] == o for r in records)
              for o in ("converted", "skipped", "failed", "cancelled")}
    return {"record": "summary", "files": len(records), **counts, "not_started": 0,
            "input_bytes": sum(r["input_bytes"] for r in records),
            "output_bytes": sum(r["output_bytes"] for r in records), "seconds": seconds}


def main(argv: Optional[Sequence[str]] = None) -> int:
    """The command `python3 -m sonabrix.cluster`: its exit status (0 when every file was
    converted, 1 when one failed or was cancelled, 2 for unusable folders, 130 on Ctrl-C)."""
    parser = argparse.ArgumentParser(
        prog="python3 -m sonabrix.cluster",
        description="Convert every WAV file under IN_DIR into the same place under OUT_DIR "
                    "on a Dask cluster.")
    parser.add_argument("in_dir", metavar="IN_DIR")
    parser.add_argument("out_dir", metavar="OUT_DIR")
    parser.add_argument("--tag", help="output format tag: its whole name or alias")
    parser.add_argument("--format", help="output format: its whole name, or parts that name one")
    parser.add_argument("--rate", type=int, help="output sample rate (default: the source's)")
    parser.add_argument("--channels", type=int, help="output channels (default: the source's)")
    parser.add_argument("--bits", type=int,
                        help="output bits per sample (default: the source's where the tag holds them)")
    parser.add_argument("--bitrate", type=float, help="output bit rate in kbit/s")
    parser.add_argument("--start", type=float, default=0, help="start of the window, in seconds")
    parser.add_argument("--length", type=float, default=0,
                        help="length of the window, in seconds (0: to the end)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", help="join the cluster of this scheduler")
    where.add_argument("--workers", type=int, help="processes of the LocalCluster "
                                                   "(default: one per core)")
    parser.add_argument("--json", action="store_true",
                        help="one JSON line per file and a summary on standard output")
    args = parser.parse_args(argv)
    if args.format is not None and (args.rate, args.channels, args.bits, args.bitrate) != (None,) * 4:
        parser.error("--rate, --channels, --bits and --bitrate name the format: give no --format")

    def line(record: Record) -> None:
        if args.json:
            if "path" in record:
                # As the batch writes a name that is no UTF-8: its bytes replaced, so that the
                # line is JSON every reader takes.
                record = {**record, "path": os.fsencode(record["path"]).decode("utf-8", "replace")}
            print(json.dumps(record, separators=(",", ":")), flush=True)

    client = None
    try:
        if args.scheduler:
            from distributed import Client
            client = Client(args.scheduler)
        report = convert_tree(args.in_dir, args.out_dir, tag=args.tag, format=args.format,
                              rate=args.rate, channels=args.channels, bits=args.bits,
                              bitrate=args.bitrate, start=args.start, length=args.length, client=client,
                              workers=args.workers, on_record=line)
    except (Error, ValueError, OSError) as e:
        print(e if isinstance(e, Error) else f"error: {e}", file=sys.stderr)
        return 2 if isinstance(e, ValueError) else 1
    except KeyboardInterrupt:
        # The tasks under way run to their end on a cluster joined, or die with the workers
        # of the LocalCluster; no output path holds a part of a file either way.
        print("cancelled", file=sys.stderr)
        return 130
    finally:
        if client is not None:
            client.close()
    line(report.summary)
    for r in report.failures():
        print(f"error {r['error_number']}: {r['error_text']}: {r['path']}", file=sys.stderr)
    s = report.summary
    print(f"{s['converted']} converted, {s['failed']} failed of {s['files']} files; "
          f"{s['input_bytes'] / 1e6:.1f} MB in, {s['output_bytes'] / 1e6:.1f} MB out; "
          f"{s['seconds']:.2f} s", file=sys.stderr)
    return 0 if s["failed"] == 0 and s["cancelled"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
