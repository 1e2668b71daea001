"""Many games at once: a pool of processes on this machine, or a Dask cluster.

    >>> import nucleolus
    >>> games = [{"quota": 6, "weights": [4, 3, 2, 2]}, [0, 0, 1], {"quota": -1, "weights": [1]}]
    >>> for r in nucleolus.solve_many(games, workers=2):
    ...     print(r.fractions if r.certified else r)
    [Fraction(2, 5), Fraction(1, 5), Fraction(1, 5), Fraction(1, 5)]
    [Fraction(1, 2), Fraction(1, 2)]
    nucleolus.Failure(index=2, ValueError: the quota (-1) is not positive)
"""

from __future__ import annotations

import collections
import concurrent.futures
import bisect
import json
import multiprocessing
import os
import sys
import tempfile
import warnings
from collections.abc import Iterable, Iterator, Mapping
from fractions import Fraction
from typing import Any, Union, cast

import numpy as np

from . import Game, Result, _concept, _convert, _nucleolus, read, solve, solve_voting

__all__ = ["Failure", "solve_many"]

# Games a chunk holds when none is asked for: small enough that a pool's workers share
# the last games evenly, large enough that a message carries more work than overhead.
_LOCAL_CHUNK = 8
_DASK_CHUNK = 16
# Chunks in flight per worker process (or Dask thread): the pool never idles between them,
# and a long iterable is held only that far ahead.
_AHEAD = 3
# Finished chunks held behind a slow one, as a multiple of those in flight.
_HELD = 4
# A chunk whose worker process died this often is given up, its games reported failed:
# one of them ends every process that takes it.
_ATTEMPTS = 3
# Arrays of values this large go to the local pool's workers through shared memory, an
# arena of this size.
_SHARED_BYTES = 1 << 16
_ARENA_BYTES = 128 << 20
# Keys of a game written as the JSON game files write it.
_JSON_KEYS = frozenset({"players", "values", "quota", "weights", "all", "any"})


class Failure:
    """A game of a batch that gave no answer.

    index: the game's 0-based position in the input.
    error: the exception: ValueError for a game it cannot use (the program's message),
        RuntimeError when the LP library failed or the process solving it died.
    certified: always False, as an uncertified Result's is.
    """

    __slots__ = ("index", "error")
    certified = False

    def __init__(self, index: int, error: BaseException) -> None:
        self.index = index
        self.error = error

    @property
    def reason(self) -> str:
        return f"{type(self.error).__name__}: {self.error}"

    def __repr__(self) -> str:
        return f"nucleolus.Failure(index={self.index}, {self.reason})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Failure):
            return NotImplemented
        return (self.index == other.index and type(self.error) is type(other.error)
                and self.error.args == other.error.args)

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> tuple[Any, ...]:
        return (Failure, (self.index, self.error))


def _exact(x: object) -> object:
    """A number of a JSON game: an int stays, a float is its shortest decimal (as
    everywhere), a Fraction is p/q."""
    if isinstance(x, int):
        return x
    if isinstance(x, Mapping):
        return {k: _exact(v) for k, v in x.items()}
    if isinstance(x, (list, tuple)):
        return [_exact(v) for v in x]
    if isinstance(x, str) or not isinstance(x, (float, Fraction, np.generic)):
        return x
    return _convert.number_text(x, "value")


def _task(game: object) -> tuple[str, Any]:
    """A game as a picklable task: (kind, what the worker builds it from)."""
    if isinstance(game, Game):
        return "game", game
    if isinstance(game, (str, os.PathLike)):
        return "file", os.fspath(game)
    if isinstance(game, Mapping) and game and all(isinstance(k, str) for k in game):
        unknown = set(game) - _JSON_KEYS
        if unknown:
            raise ValueError(f"a game as a dict of a JSON game file has no key {sorted(unknown)[0]!r}")
        if set(game) == {"quota", "weights"}:
            return "voting", (game["quota"], list(game["weights"]))
        return "json", json.dumps(_exact(dict(game)))
    if isinstance(game, Mapping):
        return "values", dict(game)
    if isinstance(game, (np.ndarray, list, tuple)):
        return "values", game
    if isinstance(game, Iterable) and not isinstance(game, bytes):
        return "values", list(game)
    raise ValueError(f"not a game: {type(game).__name__} (values, a dict, a file's path, a Game)")


def _solve_task(kind: str, payload: Any, options: dict[str, Any]) -> Result:
    concept, certify = options["concept"], options["certify"]
    if kind == "file":
        game = read(payload, options["voting"], options["order"], options["format"])
        return solve(game, certify=certify, concept=concept)
    if kind == "voting":
        quota, weights = payload
        return solve_voting(quota, weights, certify=certify, concept=concept)
    if kind == "json":
        # The reader of JSON game files reads files: the text goes through one.
        with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8") as f:
            f.write(payload)
            f.flush()
            game = read(f.name, format="json")
        return solve(game, certify=certify, concept=concept)
    if kind == "game":
        return solve(payload, certify=certify, concept=concept)
    if kind == "shared":
        return _solve_shared(payload, options)
    return solve(payload, order=options["order"] or "binary", certify=certify, concept=concept)


# The arenas a worker has opened, by name: one a batch.
_ATTACHED: dict[str, Any] = {}


def _solve_shared(payload: tuple[str, int, tuple[int, ...], str], options: dict[str, Any]) -> Result:
    """Values the parent put in shared memory, read there in place."""
    name, start, shape, dtype = payload
    block = _ATTACHED.get(name)
    if block is None:
        from multiprocessing import shared_memory
        block = _ATTACHED[name] = shared_memory.SharedMemory(name=name)
    values: np.ndarray[Any, Any] = np.ndarray(shape, dtype=np.dtype(dtype), buffer=block.buf, offset=start)
    return solve(values, order=options["order"] or "binary", certify=options["certify"],
                 concept=options["concept"])


def _solve_chunk(chunk: list[tuple[int, str, Any]], options: dict[str, Any],
                 threads: int | None = None) -> list[Union[Result, Failure]]:
    """Solves a chunk of (index, kind, payload); a game that fails is its Failure."""
    if threads is not None:
        _nucleolus.set_threads(threads)
    results: list[Union[Result, Failure]] = []
    for index, kind, payload in chunk:
        if kind == "failed":
            results.append(Failure(index, payload))
            continue
        try:
            results.append(_solve_task(kind, payload, options))
        except (ValueError, RuntimeError, MemoryError, OverflowError) as e:
            results.append(Failure(index, e))
    return results


def _start_worker(threads: int) -> None:
    os.environ["OMP_NUM_THREADS"] = str(threads)
    _nucleolus.set_threads(threads)


class _Arena:
    """One block of shared memory for the local pool's arrays, handed out as a ring: a
    region is used again once its chunk is back, so that after the first round no page
    faults in anew (which costs more than the copy) and no block is opened per game."""

    def __init__(self) -> None:
        self.block: Any = None
        self.starts: list[int] = []  # of the regions in use, sorted
        self.ends: dict[int, int] = {}
        self.head = 0

    def take(self, size: int) -> int | None:
        """The offset of a free region of `size` bytes; None when there is none now."""
        if self.block is None:
            try:
                free = os.statvfs("/dev/shm")
            except OSError:
                return None
            # A full /dev/shm would end this process with SIGBUS as the copy touched it.
            room = free.f_bavail * free.f_frsize // 4
            if room < _ARENA_BYTES // 4:
                return None
            from multiprocessing import shared_memory
            self.block = shared_memory.SharedMemory(create=True, size=min(_ARENA_BYTES, room))
        size = -(-size // 4096) * 4096
        for start in (self.head, 0):
            end = start + size
            if end > self.block.size:
                continue
            k = bisect.bisect_left(self.starts, start)
            if k < len(self.starts) and self.starts[k] < end:
                continue
            if k > 0 and self.ends[self.starts[k - 1]] > start:
                continue
            self.starts.insert(k, start)
            self.ends[start] = end
            self.head = end
            return start
        return None

    def give(self, start: int) -> None:
        self.starts.pop(bisect.bisect_left(self.starts, start))
        del self.ends[start]

    def close(self) -> None:
        if self.block is not None:
            self.block.close()
            self.block.unlink()
            self.block = None


def _cores() -> int:
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:  # not on Linux
        return max(1, os.cpu_count() or 1)


def _chunks(games: Iterable[object], size: int) -> Iterator[list[tuple[int, str, Any]]]:
    """The games in chunks of (index, kind, payload); a game that is none, as "failed"."""
    chunk: list[tuple[int, str, Any]] = []
    for index, game in enumerate(games):
        try:
            kind, payload = _task(game)
        except ValueError as e:
            kind, payload = "failed", e
        chunk.append((index, kind, payload))
        if len(chunk) == size:
            yield chunk
            chunk = []
    if chunk:
        yield chunk


class _CannotStart(RuntimeError):
    """The local pool's processes die before any game: the batch cannot run."""


class _LocalPool:
    """Chunks to a pool of processes; a pool a dead worker broke is started anew."""

    attempts = _ATTEMPTS

    def __init__(self, workers: int, threads: int) -> None:
        self.workers, self.threads = workers, threads
        self.local_threads: int | None = threads
        # A fresh interpreter per worker: a child forked from a process whose OpenMP
        # runtime has run would wait forever on the parent's threads.
        method = "forkserver" if "forkserver" in multiprocessing.get_all_start_methods() else "spawn"
        self.context = multiprocessing.get_context(method)
        if method == "forkserver":
            # The server imports this module once and its workers start with it: a pool
            # starts in a fifth of the time. Whatever else is preloaded stays.
            import multiprocessing.forkserver as server
            preload = list(getattr(getattr(server, "_forkserver", None), "_preload_modules",
                                   ["__main__"]))
            if __name__ not in preload:
                self.context.set_forkserver_preload(preload + [__name__])
        self.pool: concurrent.futures.ProcessPoolExecutor | None = None
        self.arena = _Arena()

    def share(self, chunk: list[tuple[int, str, Any]]) -> tuple[list[tuple[int, str, Any]], list[Any]]:
        """The chunk with its large arrays in shared memory, and their regions there: one
        pipe to all the workers carries 200 KB a game no faster than a few workers solve."""
        sent: list[tuple[int, str, Any]] = []
        regions: list[Any] = []
        for index, kind, payload in chunk:
            start = None
            if (kind == "values" and isinstance(payload, np.ndarray) and payload.ndim == 1
                    and payload.dtype.kind in "fiu" and payload.nbytes >= _SHARED_BYTES):
                start = self.arena.take(payload.nbytes)
            if start is None:
                sent.append((index, kind, payload))
                continue
            view: np.ndarray[Any, Any] = np.ndarray(payload.shape, dtype=payload.dtype, buffer=self.arena.block.buf,
                              offset=start)
            view[...] = payload
            del view
            regions.append(start)
            sent.append((index, "shared", (self.arena.block.name, start, payload.shape,
                                           payload.dtype.str)))
        return sent, regions

    def release(self, regions: list[Any]) -> None:
        for start in regions:
            self.arena.give(start)
        regions.clear()

    def submit(self, chunk: list[tuple[int, str, Any]], options: dict[str, Any]) -> Any:
        if self.pool is None:
            self.pool = concurrent.futures.ProcessPoolExecutor(
                self.workers, mp_context=self.context, initializer=_start_worker,
                initargs=(self.threads,))
        try:
            return self.pool.submit(_solve_chunk, chunk, options)
        except concurrent.futures.process.BrokenProcessPool as e:
            # A worker died since the last chunk: this one meets that where the others do.
            lost: concurrent.futures.Future[Any] = concurrent.futures.Future()
            lost.set_exception(e)
            return lost

    def result(self, future: Any) -> list[Union[Result, Failure]] | None:
        """The chunk's results; None when its worker died (the pool is then started anew)."""
        try:
            results: list[Union[Result, Failure]] = future.result()
        except concurrent.futures.process.BrokenProcessPool:
            self.restart()
            if not self.answered:
                self.check_start()
            return None
        self.answered = True
        return results

    answered = False  # a chunk came back: the workers start

    def restart(self) -> None:
        if self.pool is not None:
            self.pool.shutdown(wait=False, cancel_futures=True)
            self.pool = None

    def check_start(self) -> None:
        """Raises when the workers die before any game: then every chunk would."""
        try:
            self.submit([], {}).result()
        except concurrent.futures.process.BrokenProcessPool:
            self.restart()
            raise _CannotStart(
                "the pool's processes end as they start: a script that calls solve_many must "
                "do so under 'if __name__ == \"__main__\":', as the processes import it") from None
        self.answered = True

    @staticmethod
    def wait_any(futures: list[Any]) -> None:
        concurrent.futures.wait(futures, return_when=concurrent.futures.FIRST_COMPLETED)

    def close(self) -> None:
        if self.pool is not None:
            self.pool.shutdown(wait=True, cancel_futures=True)
        self.arena.close()


class _DaskPool:
    """Chunks to a dask.distributed cluster, which itself retries the tasks of a dead worker."""

    # The cluster retried the chunk on other workers before it gave up.
    attempts = 1

    @staticmethod
    def share(chunk: list[tuple[int, str, Any]]) -> tuple[list[tuple[int, str, Any]], list[Any]]:
        return chunk, []  # the workers are elsewhere

    @staticmethod
    def release(regions: list[Any]) -> None:
        pass

    def __init__(self, client: Any, threads: int | None) -> None:
        self.client, self.threads = client, threads
        self.local_threads = threads
        # The threads of all workers on each host, which share its cores.
        self.host_threads: dict[str, int] = collections.Counter()
        for worker in client.scheduler_info().get("workers", {}).values():
            self.host_threads[worker.get("host", "")] += int(worker.get("nthreads", 1))

    def submit(self, chunk: list[tuple[int, str, Any]], options: dict[str, Any]) -> Any:
        # pure=False: two equal chunks are two tasks, each with its own results. A chunk's
        # games are used once, so sending them with the task (which Dask warns of when
        # large) costs no more than scattering them first.
        with warnings.catch_warnings():
            warnings.filterwarnings("ignore", message="Large object")
            return self.client.submit(_solve_chunk_on_dask, chunk, options,
                                      self.threads, dict(self.host_threads), pure=False)

    def result(self, future: Any) -> list[Union[Result, Failure]] | None:
        from distributed import KilledWorker
        try:
            results: list[Union[Result, Failure]] = future.result()
            return results
        except KilledWorker:
            return None

    @staticmethod
    def wait_any(futures: list[Any]) -> None:
        from distributed import wait
        wait(futures, return_when="FIRST_COMPLETED")  # type: ignore[no-untyped-call]

    def close(self) -> None:
        pass


def _solve_chunk_on_dask(chunk: list[tuple[int, str, Any]], options: dict[str, Any],
                         threads: int | None, host_threads: dict[str, int]) -> list[Union[Result, Failure]]:
    if threads is None:
        # This host's cores shared among the threads of its workers as the batch began.
        from distributed import get_worker
        worker = get_worker()
        sharing = host_threads.get(worker.address.split("://")[-1].rsplit(":", 1)[0],
                                   worker.state.nthreads)
        threads = max(1, _cores() // max(1, sharing))
    return _solve_chunk(chunk, options, threads)


def _dask_slots(client: Any) -> int:
    try:
        return max(1, int(sum(w["nthreads"] for w in client.scheduler_info()["workers"].values())))
    except (KeyError, TypeError, AttributeError):
        return 1


def solve_many(games: Iterable[object], concept: str | None = None, *, certify: bool = True,
               client: Any = None, workers: int | None = None,
               threads_per_game: int | None = None, progress: bool = False,
               voting: bool = False, order: str | None = None, format: str = "auto",
               chunk_size: int | None = None) -> Iterator[Union[Result, Failure]]:
    """Solves many games in parallel and yields their answers in input order.

    Parameters
    ----------
    games : iterable
        Each one of: values as solve() takes them (an array, a list, a dict from
        coalitions to values); a dict as a JSON game file holds it ({"quota", "weights"},
        {"players", "values"}, rules combined by "all" and "any"); a game file's path (read
        by the worker, with voting, order and format as in read()); or a Game from read(),
        which cannot leave this process and is solved here. Read as far ahead as the
        chunks in flight, so a generator of a million games is never held at once.
    concept : str, optional
        One of CONCEPTS, as in solve(); certify as in solve().
    client : dask.distributed.Client, optional
        Solve on that cluster (its workers need this module); else a pool of processes here.
    workers : int, optional
        Processes of the local pool; default one per core.
    threads_per_game : int, optional
        The OpenMP team of each solve; default the cores over the workers, so that the
        pool never oversubscribes the machine (on Dask: a worker's host's cores over its
        threads).
    progress : bool
        Show a tqdm bar (Debian's python3-tqdm).
    chunk_size : int, optional
        Games sent to a worker at once; default 8 on the local pool, 16 on Dask, fewer
        for a short batch of known length so that every worker has a share.

    Yields
    ------
    Result or Failure
        One per game, in input order: a Result, or a Failure with the game's index and
        its error (ValueError for a game it cannot use) that does not end the batch.

    Raises
    ------
    ValueError
        For an unknown concept or order, before any game is solved.
    ImportError
        progress=True without tqdm.
    RuntimeError
        When the local pool's processes end as they start (a script without the
        ``if __name__ == "__main__":`` guard).
    """
    options = {"concept": _concept(concept, False), "certify": bool(certify),
               "voting": bool(voting), "order": order, "format": str(format)}
    if order is not None and order not in ("binary", "lex", "size"):
        raise ValueError(f"order must be one of 'binary', 'lex', 'size', not {order!r}")
    total = len(games) if hasattr(games, "__len__") else None  # type: ignore[arg-type]
    bar = _progress_bar(total) if progress else None
    if client is not None:
        pool: _LocalPool | _DaskPool = _DaskPool(client, threads_per_game)
        slots = _dask_slots(client)
        size = chunk_size or _DASK_CHUNK
    else:
        cores = _cores()
        count = max(1, int(workers) if workers is not None else cores)
        threads = max(1, int(threads_per_game) if threads_per_game is not None else cores // count)
        pool = _LocalPool(count, threads)
        slots = count
        size = chunk_size or _LOCAL_CHUNK
    if chunk_size is None and total is not None:
        # A short batch in chunks small enough that every worker has a share.
        size = min(size, -(-total // (_AHEAD * slots)))
    return _run(pool, _chunks(games, max(1, int(size))), options, _AHEAD * slots, bar)


def _progress_bar(total: int | None) -> Any:
    try:
        from tqdm import tqdm  # type: ignore[import]
    except ImportError:
        raise ImportError("progress=True needs tqdm (Debian: apt install python3-tqdm)") from None
    return tqdm(total=total, unit="game", file=sys.stderr)


def _run(pool: _LocalPool | _DaskPool, chunks: Iterator[list[tuple[int, str, Any]]],
         options: dict[str, Any], ahead: int, bar: Any) -> Iterator[Union[Result, Failure]]:
    # In flight, in input order: [chunk, future, results once known, the chunk as sent,
    # its regions of the shared arena].
    flight: collections.deque[list[Any]] = collections.deque()
    local: dict[int, Game] = {}

    def send(entry: list[Any]) -> None:
        if entry[3] is None:
            # A Game stays here: the worker passes over it and it is solved as it is yielded.
            entry[3], entry[4] = pool.share([(i, "failed", None) if kind == "game" else (i, kind, p)
                                             for i, kind, p in entry[0]])
        entry[1] = pool.submit(cast(Any, entry[3]), options)

    def top_up() -> None:
        # `ahead` chunks queued or running; finished ones wait for their turn to be yielded,
        # up to _HELD times as many, so that one slow chunk does not leave the pool idle.
        while len(flight) < _HELD * ahead and sum(not e[1].done() for e in flight) < ahead:
            chunk = next(chunks, None)
            if chunk is None:
                return
            for i, kind, p in chunk:
                if kind == "game":
                    local[i] = p
            entry: list[Any] = [chunk, None, None, None, []]
            send(entry)
            flight.append(entry)

    def alone(entry: list[Any]) -> list[Union[Result, Failure]]:
        """The chunk of a dead worker, run by itself so that a game that kills every
        process taking it is found and given up, and the others are not."""
        for _ in range(pool.attempts - 1):
            send(entry)
            results = pool.result(entry[1])
            if results is not None:
                return results
        died = RuntimeError("the process solving it died")
        return [Failure(i, died) for i, _, _ in entry[0]]

    try:
        top_up()
        while flight:
            entry = flight[0]
            if entry[2] is None and not entry[1].done():
                pool.wait_any([e[1] for e in flight if not e[1].done()])
                for other in flight:
                    # A chunk that came back needs its regions no more (one whose worker
                    # died keeps them to run again).
                    if other[4] and other[1].done() and other[1].exception() is None:
                        pool.release(other[4])
                top_up()
                continue
            results = entry[2] if entry[2] is not None else _outcome(pool, entry)
            if results is None and pool.attempts == 1:
                results = alone(entry)
            elif results is None:
                # A worker died and took the pool's chunks with it: those that had not
                # finished go again, one by one, then the batch goes on.
                for other in flight:
                    if other[2] is None:
                        done = other is not entry and other[1].done() and not other[1].exception()
                        other[2] = other[1].result() if done else alone(other)
                results = entry[2]
            pool.release(entry[4])
            flight.popleft()
            top_up()
            assert results is not None
            for (index, kind, game), result in zip(entry[0], results):
                if kind == "game":
                    result = _solve_here(index, local.pop(index), options, pool.local_threads)
                yield result
                if bar is not None:
                    bar.update(1)
    finally:
        for entry in flight:
            if entry[1] is not None and hasattr(entry[1], "cancel"):
                entry[1].cancel()
        pool.close()
        if bar is not None:
            bar.close()


def _outcome(pool: _LocalPool | _DaskPool, entry: list[Any]) -> list[Union[Result, Failure]] | None:
    """A chunk's results, None when its worker died; a chunk that could not be sent (a game
    that does not pickle) fails game by game with that error."""
    try:
        return pool.result(entry[1])
    except _CannotStart:
        raise
    except Exception as e:  # noqa: BLE001 - the batch goes on without this chunk
        return [Failure(i, e) for i, _, _ in entry[0]]


def _solve_here(index: int, game: Game, options: dict[str, Any],
                threads: int | None) -> Union[Result, Failure]:
    """A Game of this process, solved here with a worker's team while the pool runs on."""
    saved = _nucleolus.threads()
    try:
        return _solve_chunk([(index, "game", game)], options, threads)[0]
    finally:
        _nucleolus.set_threads(saved)
