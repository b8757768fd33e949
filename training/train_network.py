"""Training of the engine's policy and value networks from exported records.

Run with Debian's interpreter, which has torch and numpy:

  /usr/bin/python3 training/train_network.py train policy --minutes 60
  /usr/bin/python3 training/train_network.py evaluate policy
  /usr/bin/python3 training/train_network.py export policy

`train` resumes from the checkpoint in the cache directory when there is
one, runs for the given wall-clock minutes, validates and checkpoints every
few minutes and once more at the end, so an interrupted run loses at most
one checkpoint interval. `export` writes the network's parameters in the
engine's layout to data/ and the expected outputs of a few fixed positions
for the parity test to tests/data/.

The records come from training/exporter (see training/README.md for their
format): one file per year of the game collection; the files of the
validation year are never trained on.
"""

import argparse
import glob
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CACHE = "/work/cache-train"

BOARD = 19
CELLS = BOARD * BOARD
PLANES = 32
PLANE_BYTES = PLANES * CELLS // 8
RECORD_BYTES = PLANE_BYTES + 4
HEADER_BYTES = 16
KIND = {"policy": 0, "value": 1}

# The engine sharpens the policy network's outputs with this temperature
# before its softmax; training the same distribution makes the engine's
# probabilities the trained ones.
POLICY_TEMPERATURE = 0.62

POLICY_WEIGHT_COUNT = 1664609
VALUE_WEIGHT_COUNT = 339650

WEIGHT_FILES = {
    "policy": os.path.join(REPO, "data", "policy_net_weights.bin"),
    "value": os.path.join(REPO, "data", "value_net_weights.bin"),
}
PARITY_SGF = os.path.join(REPO, "tests", "data", "network_parity.sgf")
PARITY_FILE = os.path.join(REPO, "tests", "data", "network_parity.txt")
# Main-line move counts of the parity positions and the symmetry each is
# evaluated under: an opening, a middle game with fights, a late position.
PARITY_CASES = [(0, 0), (1, 5), (37, 3), (120, 6), (201, 4)]


# Board cell feeding network cell (c, r) under each of the 8 symmetries.
def _symmetry_point(s, c, r):
    return [
        (c, r),
        (c, 18 - r),
        (18 - c, r),
        (18 - c, 18 - r),
        (r, c),
        (r, 18 - c),
        (18 - r, c),
        (18 - r, 18 - c),
    ][s]


def symmetry_tables():
    """gather[s][n]: board cell feeding network cell n; scatter[s][b]: the
    network cell board cell b lands in (the inverse permutation)."""
    gather = np.zeros((8, CELLS), dtype=np.int64)
    for s in range(8):
        for r in range(BOARD):
            for c in range(BOARD):
                c2, r2 = _symmetry_point(s, c, r)
                gather[s, r * BOARD + c] = r2 * BOARD + c2
    scatter = np.argsort(gather, axis=1)
    return torch.from_numpy(gather), torch.from_numpy(scatter)


GATHER, SCATTER = symmetry_tables()


# ---------------------------------------------------------------- models


def _conv(cin, cout, k):
    return nn.Conv2d(cin, cout, k, stride=1, padding=(k - 1) // 2)


class PolicyNet(nn.Module):
    """13 convolutions (5x5 32->96, 3x3 96->128, ten 3x3 128->128,
    3x3 128->1), each followed by ELU; the output is the 361 values the
    engine feeds to its softmax."""

    def __init__(self):
        super().__init__()
        layers = [_conv(32, 96, 5), _conv(96, 128, 3)]
        layers += [_conv(128, 128, 3) for _ in range(10)]
        layers.append(_conv(128, 1, 3))
        self.layers = nn.ModuleList(layers)
        _initialise(self.layers)

    def forward(self, x):
        for layer in self.layers:
            x = F.elu(layer(x))
        return x.flatten(1)


class ValueNet(nn.Module):
    """12 convolutions (5x5 32->48, ten 3x3 48->48, 3x3 48->1) with ELU,
    an inner product 361->256 with ELU and one 256->1 without; the engine
    squashes that last value to (tanh(x) + 1) / 2."""

    def __init__(self):
        super().__init__()
        convs = [_conv(32, 48, 5)] + [_conv(48, 48, 3) for _ in range(10)]
        convs.append(_conv(48, 1, 3))
        self.layers = nn.ModuleList(convs + [nn.Linear(CELLS, 256), nn.Linear(256, 1)])
        _initialise(self.layers)
        # The single-channel map feeding the inner products starts in the
        # ELU's linear range: started at 0, it sank into the flat negative
        # part within minutes, and the network settled on a constant 0.5.
        nn.init.constant_(self.layers[11].bias, 3.0)
        # A zero last layer starts the answer at 0.5 for every position, so
        # the first updates follow what the features say about the result
        # rather than shrinking a random spread of answers, which drove the
        # map into the flat part as well.
        nn.init.zeros_(self.layers[13].weight)
        # Training only, never exported: the scale and offset that read the
        # single-channel map as the logits of "the side to move owns this
        # point at the end", for the auxiliary ownership loss.
        self.ownership_scale = nn.Parameter(torch.ones(1))
        self.ownership_offset = nn.Parameter(torch.zeros(1))

    def forward(self, x, with_ownership=False):
        for layer in self.layers[:11]:
            x = F.elu(layer(x))
        board_map = self.layers[11](x)
        x = F.elu(self.layers[12](F.elu(board_map).flatten(1)))
        value = self.layers[13](x).squeeze(1)
        if not with_ownership:
            return value
        return value, board_map.flatten(1) * self.ownership_scale + self.ownership_offset


def _initialise(layers):
    # He initialisation keeps the activations' scale through a deep stack of
    # ELUs without normalisation layers; the small last layer starts the
    # outputs near uniform.
    for layer in layers:
        nn.init.kaiming_normal_(layer.weight, nonlinearity="relu")
        nn.init.zeros_(layer.bias)
    layers[-1].weight.data.mul_(0.1)


def make_model(net):
    return PolicyNet() if net == "policy" else ValueNet()


def squash(x):
    return (torch.tanh(x) + 1) * 0.5


# ---------------------------------------------------------------- records


def open_records(path, net):
    with open(path, "rb") as f:
        header = f.read(HEADER_BYTES)
    if len(header) < HEADER_BYTES or header[:4] != b"VNTR":
        raise ValueError("%s: not a record file" % path)
    version, kind, size = np.frombuffer(header[4:], dtype="<u4")
    if version != 1 or kind != KIND[net] or size != RECORD_BYTES:
        raise ValueError("%s: not a version-1 %s record file" % (path, net))
    count = (os.path.getsize(path) - HEADER_BYTES) // RECORD_BYTES
    if count == 0:
        return None
    return np.memmap(path, dtype=np.uint8, mode="r", offset=HEADER_BYTES,
                     shape=(count, RECORD_BYTES))


def open_ownership(path, count):
    """The ownership rows beside a value record file (same name, .own): one
    row of 361 bytes per record, or None when there is no such file."""
    own_path = path[:-len(".rec")] + ".own"
    if not os.path.exists(own_path):
        return None
    if os.path.getsize(own_path) != count * CELLS:
        raise ValueError("%s: %d rows expected" % (own_path, count))
    return np.memmap(own_path, dtype=np.uint8, mode="r", shape=(count, CELLS))


class RecordSet:
    """All records of some files, drawn from by global index. The ownership
    rows come along when every file has them."""

    def __init__(self, paths, net):
        self.net = net
        self.paths = []
        self.arrays = []
        self.ownership = []
        for path in paths:
            array = open_records(path, net)
            if array is not None:
                self.paths.append(path)
                self.arrays.append(array)
                self.ownership.append(open_ownership(path, len(array)) if net == "value" else None)
        self.has_ownership = bool(self.ownership) and all(o is not None for o in self.ownership)
        self.starts = np.cumsum([0] + [len(a) for a in self.arrays])
        self.count = int(self.starts[-1])

    def rows(self, indices, with_ownership=False):
        indices = np.sort(indices)
        file_of = np.searchsorted(self.starts, indices, side="right") - 1
        out = np.empty((len(indices), RECORD_BYTES), dtype=np.uint8)
        own = np.empty((len(indices), CELLS), dtype=np.uint8) if with_ownership else None
        for f in np.unique(file_of):
            mask = file_of == f
            out[mask] = self.arrays[f][indices[mask] - self.starts[f]]
            if with_ownership:
                own[mask] = self.ownership[f][indices[mask] - self.starts[f]]
        return (out, own) if with_ownership else out


def decode(rows, net):
    """Planes as a (n, 32, 361) float tensor and the targets."""
    bits = np.unpackbits(rows[:, :PLANE_BYTES], axis=1, bitorder="little")
    planes = torch.from_numpy(bits.reshape(-1, PLANES, CELLS).astype(np.float32))
    tail = np.ascontiguousarray(rows[:, PLANE_BYTES:])
    if net == "policy":
        target = torch.from_numpy(tail.view("<u2")[:, 0].astype(np.int64))
    else:
        target = torch.from_numpy(tail.view("<f4")[:, 0].astype(np.float32))
    return planes, target


def apply_symmetries(planes, target, symmetries, net):
    """Presents each position under its own symmetry, as the engine's
    fill_network_input would, and moves the policy target along."""
    index = GATHER[symmetries].unsqueeze(1).expand(-1, PLANES, -1)
    x = torch.gather(planes, 2, index).view(-1, PLANES, BOARD, BOARD)
    if net == "policy":
        target = SCATTER[symmetries, target]
    return x, target


def training_batch(records, batch, rng, net, with_ownership=False):
    """Planes under random symmetries, the targets and, when asked, the
    ownership rows (side to move owns the cell, 0..1) moved along."""
    indices = rng.integers(0, records.count, size=batch)
    if with_ownership:
        rows, own = records.rows(indices, with_ownership=True)
    else:
        rows, own = records.rows(indices), None
    planes, target = decode(rows, net)
    symmetries = torch.from_numpy(rng.integers(0, 8, size=len(rows)))
    x, target = apply_symmetries(planes, target, symmetries, net)
    if own is not None:
        own = torch.gather(torch.from_numpy(own.astype(np.float32) / 255.0), 1, GATHER[symmetries])
    return x.contiguous(memory_format=torch.channels_last), target, own


def loss_of(model, x, target, net, ownership=None, ownership_weight=0.0):
    if net == "policy":
        out = model(x)
        return F.cross_entropy(out / POLICY_TEMPERATURE, target), out
    if ownership is None:
        out = model(x)
        return F.mse_loss(squash(out), target), out
    out, logits = model(x, with_ownership=True)
    loss = F.mse_loss(squash(out), target)
    return loss + ownership_weight * F.binary_cross_entropy_with_logits(logits.float(), ownership), out


@torch.no_grad()
def validate(model, records, net, limit, batch=64):
    """Policy: top-1 accuracy and cross-entropy; value: mean squared error
    of the squashed output against the target. Symmetry 0, a fixed subset."""
    model.eval()
    count = min(limit, records.count)
    picks = np.random.default_rng(12345).choice(records.count, size=count, replace=False)
    total_loss, correct, correct5 = 0.0, 0, 0
    for start in range(0, count, batch):
        planes, target = decode(records.rows(picks[start:start + batch]), net)
        x = planes.view(-1, PLANES, BOARD, BOARD).contiguous(memory_format=torch.channels_last)
        loss, out = loss_of(model, x, target, net)
        total_loss += loss.item() * len(target)
        if net == "policy":
            correct += (out.argmax(1) == target).sum().item()
            correct5 += (out.topk(5, dim=1).indices == target.unsqueeze(1)).any(1).sum().item()
    model.train()
    result = {"positions": count, "loss": total_loss / count}
    if net == "policy":
        result["top1"] = correct / count
        result["top5"] = correct5 / count
    return result


@torch.no_grad()
def value_figures(model, records, limit, batch=256):
    """How well the value network ranks and predicts results: the AUC of its
    estimate for "the side to move wins", its mean squared error against the
    targets, and the constant 0.5's error for comparison. Symmetry 0."""
    model.eval()
    count = min(limit, records.count)
    picks = np.random.default_rng(12345).choice(records.count, size=count, replace=False)
    outputs, targets = [], []
    for start in range(0, count, batch):
        planes, target = decode(records.rows(picks[start:start + batch]), "value")
        x = planes.view(-1, PLANES, BOARD, BOARD).contiguous(memory_format=torch.channels_last)
        outputs.append(squash(model(x)).numpy())
        targets.append(target.numpy())
    model.train()
    v, t = np.concatenate(outputs), np.concatenate(targets)
    return {"positions": count, "auc": auc(v, t > 0.5), "mse": float(np.mean((v - t) ** 2)),
            "mse_constant": float(np.mean((0.5 - t) ** 2)), "mean": float(v.mean()),
            "std": float(v.std())}


def auc(scores, positive):
    """Probability that a random positive outranks a random negative (ties half)."""
    order = np.argsort(scores, kind="mergesort")
    ranks = np.empty(len(scores))
    sorted_scores = scores[order]
    # Average ranks over ties.
    _, first, counts = np.unique(sorted_scores, return_index=True, return_counts=True)
    ranks[order] = np.repeat(first + (counts + 1) / 2.0, counts)
    n_pos = positive.sum()
    n_neg = len(positive) - n_pos
    if n_pos == 0 or n_neg == 0:
        return float("nan")
    return float((ranks[positive].sum() - n_pos * (n_pos + 1) / 2) / (n_pos * n_neg))


# ---------------------------------------------------------------- checkpoints


def checkpoint_path(cache, net):
    return os.path.join(cache, net, "checkpoint.pt")


def save_checkpoint(path, state):
    tmp = path + ".tmp"
    torch.save(state, tmp)
    os.replace(tmp, path)


def load_checkpoint(path):
    return torch.load(path, map_location="cpu") if os.path.exists(path) else None


def record_files(data_dir, net, validation_years):
    paths = sorted(glob.glob(os.path.join(data_dir, "%s-*.rec" % net)))
    train = [p for p in paths if not any(y in os.path.basename(p) for y in validation_years)]
    valid = [p for p in paths if any(y in os.path.basename(p) for y in validation_years)]
    return train, valid


def log(cache, net, message):
    line = time.strftime("%Y-%m-%d %H:%M:%S ") + message
    print(line, flush=True)
    with open(os.path.join(cache, net, "train.log"), "a") as f:
        f.write(line + "\n")


def make_optimizer(model, args):
    if args.optimizer == "adam":
        return torch.optim.Adam(model.parameters(), lr=args.lr, weight_decay=args.weight_decay)
    return torch.optim.SGD(model.parameters(), lr=args.lr, momentum=0.9, nesterov=True,
                           weight_decay=args.weight_decay)


def thread_count(most, current):
    """Threads for the next minute: as many as the cores others leave idle,
    at least 2 and at most the given number. The machine is shared, and an
    OpenMP team larger than the free cores waits at every barrier for its
    descheduled members: 6 threads on a loaded machine ran 3 times slower
    than 2."""
    others = os.getloadavg()[0] - current
    free = (os.cpu_count() or 2) - others
    return int(max(min(2, most), min(most, round(free))))


def train(args):
    torch.set_num_threads(args.threads)
    # Saturated ELUs produce denormal numbers, which are many times slower.
    torch.set_flush_denormal(True)
    net = args.net
    os.makedirs(os.path.join(args.cache, net), exist_ok=True)
    train_paths, valid_paths = record_files(args.data, net, args.validation_years)
    records = RecordSet(train_paths, net)
    valid = RecordSet(valid_paths, net)
    if records.count == 0 or valid.count == 0:
        sys.exit("no %s training or validation records in %s" % (net, args.data))

    model = make_model(net).to(memory_format=torch.channels_last)
    optimizer = make_optimizer(model, args)
    state = load_checkpoint(checkpoint_path(args.cache, net))
    if state is None:
        # No checkpoint in the cache (a new machine): the weights in data/,
        # or the file named by --init, are the durable state to go on from.
        init = args.init or WEIGHT_FILES[net]
        if init != "random":
            load_flat_parameters(model, init)
        state = {"step": 0, "positions": 0, "seconds": 0.0, "history": [], "sessions": [],
                 "init": init}
    else:
        model.load_state_dict(state["model"])
        # A resumed run may change optimizer; the moments of another one
        # do not carry over.
        if state.get("optimizer_name") == args.optimizer:
            optimizer.load_state_dict(state["optimizer"])
    for group in optimizer.param_groups:
        group["lr"] = args.lr
        group["weight_decay"] = args.weight_decay
    rng = np.random.default_rng(args.seed + state["step"])
    log(args.cache, net, "session: %d training records in %d files, %d validation records, "
        "step %d, lr %g, batch %d, %d threads"
        % (records.count, len(records.paths), valid.count, state["step"], args.lr, args.batch,
           args.threads))

    session_start = time.time()
    deadline = session_start + args.minutes * 60
    last_checkpoint = session_start
    last_thread_check = 0.0
    window_start, window_positions, window_loss, window_steps = time.time(), 0, 0.0, 0
    while True:
        now = time.time()
        stop = now >= deadline
        if stop or now - last_checkpoint >= args.checkpoint_minutes * 60:
            seconds = state["seconds"] + (now - session_start)
            if net == "value":
                result = value_figures(model, valid, args.validation_positions)
            else:
                result = validate(model, valid, net, args.validation_positions)
            entry = {"step": state["step"], "positions": state["positions"],
                     "hours": round(seconds / 3600, 3), "optimizer": args.optimizer,
                     "lr": optimizer.param_groups[0]["lr"], "batch": args.batch, "threads": args.threads, "bf16": args.bf16,
                     "records": records.count,
                     "train_loss": window_loss / max(window_steps, 1),
                     "positions_per_second": window_positions / max(now - window_start, 1e-9)}
            entry.update({"valid_" + k: v for k, v in result.items()})
            state["history"].append(entry)
            saved = dict(state, seconds=seconds, model=model.state_dict(),
                         optimizer=optimizer.state_dict(), optimizer_name=args.optimizer)
            save_checkpoint(checkpoint_path(args.cache, net), saved)
            log(args.cache, net, json.dumps(entry))
            # Records still being exported join the run as their files appear.
            train_paths, _ = record_files(args.data, net, args.validation_years)
            if train_paths != records.paths:
                records = RecordSet(train_paths, net)
                log(args.cache, net, "now %d training records in %d files"
                    % (records.count, len(records.paths)))
            last_checkpoint = time.time()
            window_start, window_positions, window_loss, window_steps = last_checkpoint, 0, 0.0, 0
            if stop:
                state["seconds"] = seconds
                break
        if now - last_thread_check >= 60:
            torch.set_num_threads(thread_count(args.threads, torch.get_num_threads()))
            last_thread_check = now
        if args.anneal_minutes > 0:
            # The last minutes of a session lower the rate linearly to a quarter.
            left = max(0.0, deadline - now) / (args.anneal_minutes * 60)
            for group in optimizer.param_groups:
                group["lr"] = args.lr * (1.0 - 0.75 * max(0.0, 1.0 - left))
        use_ownership = args.ownership_weight > 0 and records.has_ownership
        x, target, own = training_batch(records, args.batch, rng, net, use_ownership)
        with torch.autocast("cpu", dtype=torch.bfloat16, enabled=args.bf16):
            loss, _ = loss_of(model, x, target, net, own, args.ownership_weight)
        optimizer.zero_grad(set_to_none=True)
        loss.backward()
        nn.utils.clip_grad_norm_(model.parameters(), args.clip)
        optimizer.step()
        if not math.isfinite(loss.item()):
            sys.exit("loss is not finite at step %d; resume from the last checkpoint "
                     "with a smaller --lr" % state["step"])
        state["step"] += 1
        state["positions"] += len(target)
        window_positions += len(target)
        window_loss += loss.item()
        window_steps += 1


# ---------------------------------------------------------------- export


def flat_parameters(model):
    parts = []
    for layer in model.layers:
        # Conv2d weights are [out][in][ky][kx] with ky along the rows and
        # Linear weights [out][in]: the engine's order as stored.
        parts.append(layer.weight.detach().double().contiguous().view(-1))
        parts.append(layer.bias.detach().double().contiguous().view(-1))
    return torch.cat(parts)


def load_flat_parameters(model, path):
    """Loads weights in the engine's layout (as written by export)."""
    flat = torch.from_numpy(np.fromfile(path, dtype="<f4").astype(np.float32))
    expected = sum(layer.weight.numel() + layer.bias.numel() for layer in model.layers)
    if flat.numel() != expected:
        sys.exit("%s: %d floats, the network has %d" % (path, flat.numel(), expected))
    offset = 0
    with torch.no_grad():
        for layer in model.layers:
            for param in (layer.weight, layer.bias):
                n = param.numel()
                param.copy_(flat[offset:offset + n].view(param.shape))
                offset += n


def trained_model(args, dtype=torch.float64):
    state = load_checkpoint(checkpoint_path(args.cache, args.net))
    if state is None:
        sys.exit("no checkpoint for the %s network in %s" % (args.net, args.cache))
    model = make_model(args.net)
    model.load_state_dict(state["model"])
    return model.to(dtype).eval(), state


def export(args):
    model, state = trained_model(args)
    flat = flat_parameters(model).numpy().astype("<f4")
    expected = POLICY_WEIGHT_COUNT if args.net == "policy" else VALUE_WEIGHT_COUNT
    assert flat.size == expected, flat.size
    path = WEIGHT_FILES[args.net]
    flat.tofile(path + ".tmp")
    os.replace(path + ".tmp", path)
    print("%s: %d floats from step %d (%d positions)" % (path, flat.size, state["step"],
                                                         state["positions"]))
    write_parity_file(args)


def parity_planes(exporter, net):
    """The planes of the parity positions, built by the engine's code."""
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "parity")
        subprocess.run([exporter, "positions", prefix, PARITY_SGF]
                       + [str(k) for k, _ in PARITY_CASES], check=True)
        records = RecordSet([prefix + "." + net], net)
        planes, _ = decode(records.rows(np.arange(records.count)), net)
    return planes


def network_outputs(model, planes, symmetry, net):
    """The engine's result for one position under one symmetry: the value,
    or the policy probabilities in board cell order."""
    x, _ = apply_symmetries(planes.unsqueeze(0), None, torch.tensor([symmetry]), "value")
    with torch.no_grad():
        out = model(x.double())
    if net == "value":
        return [squash(out)[0].item()]
    probabilities = torch.softmax(out[0] / POLICY_TEMPERATURE, 0)
    # Network cell n was fed by board cell GATHER[s][n].
    board = torch.empty(CELLS, dtype=probabilities.dtype)
    board[GATHER[symmetry]] = probabilities
    return board.tolist()


def write_parity_file(args):
    """tests/data/network_parity.txt holds, for each parity position, the
    outputs of the trained models under its symmetry; both networks' lines
    are rewritten from the checkpoints in the cache."""
    models = {}
    for net in ("policy", "value"):
        if os.path.exists(checkpoint_path(args.cache, net)):
            models[net], _ = trained_model(argparse.Namespace(cache=args.cache, net=net))
    lines = [
        "# Outputs of the trained networks for positions of network_parity.sgf,",
        "# written by training/train_network.py export from the checkpoints the",
        "# weight tables in data/ were exported from.",
        "# case <main-line moves> <symmetry>, then 'value <v>' and 'policy' with the",
        "# probability of every board cell in row-major order (19 per line).",
    ]
    planes = {net: parity_planes(args.exporter, net) for net in models}
    for i, (moves, symmetry) in enumerate(PARITY_CASES):
        lines.append("case %d %d" % (moves, symmetry))
        if "value" in models:
            lines.append("value %.9g" % network_outputs(models["value"], planes["value"][i],
                                                        symmetry, "value")[0])
        if "policy" in models:
            probabilities = network_outputs(models["policy"], planes["policy"][i], symmetry,
                                            "policy")
            lines.append("policy")
            for r in range(BOARD):
                lines.append(" ".join("%.9g" % p for p in probabilities[r * BOARD:(r + 1) * BOARD]))
    with open(PARITY_FILE, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d positions, networks %s" % (PARITY_FILE, len(PARITY_CASES), " ".join(models)))


def evaluate(args):
    torch.set_num_threads(args.threads)
    if args.weights:
        model = make_model(args.net)
        load_flat_parameters(model, args.weights)
        model = model.eval()
        state = {"step": None, "positions": None, "seconds": 0.0}
    else:
        model, state = trained_model(args, torch.float32)
    model = model.to(memory_format=torch.channels_last)
    _, valid_paths = record_files(args.data, args.net, args.validation_years)
    valid = RecordSet(valid_paths, args.net)
    if args.net == "value":
        result = value_figures(model, valid, args.validation_positions)
    else:
        result = validate(model, valid, args.net, args.validation_positions)
    result.update(step=state["step"], positions_trained=state["positions"],
                  hours=round(state["seconds"] / 3600, 3))
    print(json.dumps(result))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["train", "evaluate", "export"])
    parser.add_argument("net", choices=["policy", "value"])
    parser.add_argument("--cache", default=DEFAULT_CACHE,
                        help="checkpoints and logs (default %(default)s)")
    parser.add_argument("--data", default=os.path.join(DEFAULT_CACHE, "records"),
                        help="directory of the exported record files")
    parser.add_argument("--validation-years", nargs="+", default=["2011"],
                        help="record files whose names hold these are validation only")
    parser.add_argument("--validation-positions", type=int, default=4000)
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--checkpoint-minutes", type=float, default=8.0)
    parser.add_argument("--threads", type=int, default=6)
    parser.add_argument("--batch", type=int, default=32)
    parser.add_argument("--optimizer", choices=["adam", "sgd"], default="adam")
    parser.add_argument("--lr", type=float, default=0.0007)
    parser.add_argument("--anneal-minutes", type=float, default=0.0,
                        help="lower the rate to a quarter over the session's last minutes")
    parser.add_argument("--weight-decay", type=float, default=1e-5)
    parser.add_argument("--clip", type=float, default=5.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--init", default=None,
                        help="weights in the engine's layout to start from when the cache holds "
                             "no checkpoint (default: the network's file in data/; 'random' for fresh weights)")
    parser.add_argument("--ownership-weight", type=float, default=0.0,
                        help="value: weight of the auxiliary loss on the final ownership rows "
                             "(.own files beside the records); 0 trains on the results alone")
    parser.add_argument("--weights", default=None,
                        help="evaluate: this weight file (engine layout) instead of the checkpoint")
    parser.add_argument("--bf16", action="store_true",
                        help="compute the forward pass in bfloat16 (autocast); weights, "
                             "gradients and the export stay float32")
    parser.add_argument("--exporter", default="/work/build-train/vantu-export",
                        help="vantu-export binary, for the parity positions' planes")
    args = parser.parse_args()
    {"train": train, "evaluate": evaluate, "export": export}[args.action](args)


if __name__ == "__main__":
    main()
