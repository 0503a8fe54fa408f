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
