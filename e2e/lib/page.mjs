// Finds things on the page the way a user does: controls by their role and
// the name they show, fields by their caption, text by what it reads. Names
// and texts are compared as written (a caption set in capitals by its style
// still reads "🔑 API Key"). Only what is displayed counts, so a control of a
// hidden tab is never found.

import { setTimeout as sleep } from 'node:timers/promises';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// Runs in the page with one query; gives the first displayed match or null.
//   role:  'button' | 'link' | 'textbox' | 'switch' | 'status' | 'alert' | 'heading' | 'image'
//          | 'tab' | 'dialog' | 'notification' (the notification box, an alert or a status)
//   name:  the accessible name, compared after collapsing white space
//   text:  any element whose own displayed text is this (the innermost one)
//   match: 'exact' (default) | 'contains' | 'regex' (name or text is a pattern source)
const FIND_SCRIPT = `
const query = arguments[0];
const squash = (s) => (s || '').replace(/\\s+/g, ' ').trim();
const shown = (el) => {
  if (el.getClientRects().length === 0) return false;
  for (let node = el; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.visibility === 'hidden' || style.display === 'none') return false;
  }
  return true;
};
const matches = (value) => {
  const text = squash(value);
  if (query.match === 'contains') return text.includes(query.name ?? query.text);
  if (query.match === 'regex') return new RegExp(query.name ?? query.text, 'iu').test(text);
  return text === (query.name ?? query.text);
};
const captionOf = (el) => {
  if (el.getAttribute('aria-label')) return el.getAttribute('aria-label');
  if (el.labels && el.labels.length) return el.labels[0].textContent;
  return el.getAttribute('placeholder') || '';
};
const nameOf = (el) => {
  if (['textbox', 'switch'].includes(query.role)) return captionOf(el);
  if (query.role === 'image') return el.getAttribute('alt') || '';
  return el.getAttribute('aria-label') || el.textContent;
};
const selectors = {
  button: 'button, [role=button]',
  link: 'a[href]',
  textbox: 'input:not([type]), input[type=text], input[type=password], textarea',
  switch: '[role=switch]',
  status: '[role=status]',
  alert: '[role=alert]',
  tab: '[role=tab]',
  dialog: '[role=dialog]',
  notification: '[data-notification]',
  heading: 'h1, h2, h3, h4, h5, h6',
  image: 'img',
  dialog: '[role=dialog]',
};
let found;
if (query.role) {
  const selector = selectors[query.role];
  if (!selector) throw new Error('unknown role ' + query.role);
  found = [...document.querySelectorAll(selector)].filter(
    (el) => shown(el) && (query.name === undefined || matches(nameOf(el))));
} else {
  found = [...document.body.querySelectorAll('*')].filter((el) => shown(el) && matches(el.textContent)
    && ![...el.children].some((child) => shown(child) && matches(child.textContent)));
}
return found.length ? found[0] : null;
`;

function describe(query) {
  const what = query.role ? `${query.role}` : 'text';
  const name = query.name ?? query.text;
  return name === undefined ? what : `${what} ${query.match && query.match !== 'exact' ? `~ ${name}` : `"${name}"`}`;
}

// Polls `check` (an async function) until it gives a truthy value.
export async function waitUntil(check, { timeout = 10_000, interval = 100, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

// Checks that `check` stays truthy for the whole of `period`: for an answer
// that should change nothing, there is no event to wait for.
export async function staysTrue(check, { period = 1500, interval = 100, what = 'a condition' } = {}) {
  const deadline = Date.now() + period;
  while (Date.now() < deadline) {
    if (!(await check())) throw new Error(`no longer true: ${what}`);
    await sleep(interval);
  }
}

export class Page {
  constructor(session) {
    this.session = session;
  }

  // The element id of the first displayed match, or null.
  async find(query) {
    let value;
    try {
      value = await this.session.execute(FIND_SCRIPT, [query]);
    } catch (error) {
      // The match left the page while the driver was making its handle (an
      // overlay closing, a line replaced): it is not there any more.
      if (/stale element/.test(String(error && error.message))) return null;
      throw error;
    }
    return value ? value[ELEMENT_KEY] : null;
  }

  // Waits until the query matches and gives the element id.
  get(query, { timeout = 10_000 } = {}) {
    return waitUntil(() => this.find(query), { timeout, what: describe(query) });
  }

  async isShown(query) {
    return (await this.find(query)) !== null;
  }

  waitGone(query, { timeout = 10_000 } = {}) {
    return waitUntil(async () => !(await this.isShown(query)), { timeout, what: `${describe(query)} to go away` });
  }

  async click(query, options) {
    const element = await this.get(query, options);
    await this.session.click(element);
    return element;
  }

  // Types into a field as keystrokes, after what it already holds; a line
  // feed is the Enter key.
  async type(query, text) {
    const element = await this.get(query);
    await this.session.sendKeys(element, text.replaceAll('\n', '\uE007'));
    return element;
  }

  // Empties a field as a user does: select all, then delete.
  async clear(query) {
    const element = await this.get(query);
    await this.session.sendKeys(element, '\uE009a\uE000\uE017');
    return element;
  }

  // The displayed text of an element id (line breaks as shown).
  textOf(element) {
    return this.withElement(element, 'return arguments[0].innerText');
  }

  // The displayed texts of an element and its siblings: a title and what
  // stands under it.
  blockTexts(element) {
    return this.withElement(element, 'return [...arguments[0].parentElement.children].map((child) => child.innerText)');
  }

  async valueOf(query) {
    return this.withElement(await this.get(query), 'return arguments[0].value');
  }

  // Runs a function body with the element as arguments[0].
  withElement(element, script) {
    return this.session.execute(script, [{ [ELEMENT_KEY]: element }]);
  }

  isEnabled(element) {
    return this.withElement(element, 'return !arguments[0].disabled');
  }

  colourOf(element) {
    return this.withElement(element, 'return getComputedStyle(arguments[0]).color');
  }

  // Selects one of the four tabs by the label the tab bar shows, and waits
  // until the tab bar marks it as the selected one.
  async openTab(label) {
    const tab = await this.click({ role: 'tab', name: label });
    await waitUntil(() => this.withElement(tab, 'return arguments[0].getAttribute("aria-selected") === "true"'), {
      what: `tab ${label} to be active`,
    });
  }

  // Waits for the notification box to read `text` and gives its element.
  async notification(text, { timeout = 10_000 } = {}) {
    return waitUntil(
      async () => {
        const box = await this.find({ role: 'notification' });
        if (!box) return null;
        const shown = await this.textOf(box);
        return shown.includes(text) ? box : null;
      },
      { timeout, what: `the notification "${text}"` },
    );
  }

  // Closes the notification box with its close button, as a user does when
  // it covers what they want to reach.
  async closeNotification() {
    await this.click({ role: 'button', name: 'Close' });
    await this.waitGone({ role: 'notification' });
  }

  // Waits until the page has painted what it was told to show.
  settle() {
    return this.session.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
  }
}
