// The process tree of a program and its proportional set size (PSS): each
// shared page counts for its share among the processes that map it, so the
// sum over a tree is the memory that tree costs.

import { readdirSync, readFileSync } from 'node:fs';

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The name in parentheses may hold spaces and parentheses: read after the last ')'.
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null; // gone meanwhile
  }
}

// The process and every process below it.
export function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(entry);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const pending = [pid];
  while (pending.length > 0) {
    const next = pending.pop();
    tree.push(next);
    pending.push(...(children.get(next) ?? []));
  }
  return tree;
}

function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

// PSS in kB of one process, from smaps_rollup; null when it has ended.
function pssOf(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return null;
  }
}

// The PSS of the whole tree in kB, with each process's own share.
export function treeMemory(pid) {
  const processes = [];
  for (const member of processTree(pid)) {
    const pss = pssOf(member);
    if (pss !== null) processes.push({ pid: member, name: commandName(member), pss });
  }
  return { pss: processes.reduce((sum, p) => sum + p.pss, 0), processes };
}

// Processor time used so far by the whole tree, in clock ticks (utime +
// stime of each living process; CLOCK_TICKS of them make a second).
export const CLOCK_TICKS = 100;

function ticksOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime field 14 and stime field 15.
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return null;
  }
}

// The share of one core the tree uses over `ms` milliseconds, in per cent.
// Each process is counted over the time it lived within the window; a
// process that ended meanwhile counts up to its last reading.
export async function treeCpu(pid, ms, sleep) {
  const first = new Map();
  for (const member of processTree(pid)) {
    const ticks = ticksOf(member);
    if (ticks !== null) first.set(member, ticks);
  }
  const start = performance.now();
  await sleep(ms);
  const elapsed = (performance.now() - start) / 1000;
  let used = 0;
  for (const member of processTree(pid)) {
    const ticks = ticksOf(member);
    if (ticks !== null) used += ticks - (first.get(member) ?? 0);
  }
  return (100 * used) / CLOCK_TICKS / elapsed;
}
