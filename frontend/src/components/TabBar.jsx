import { useRef } from 'react';
import { TAB_LIST } from '../constants.js';
import SymbolLabel from './SymbolLabel.jsx';

const BAR_BORDER = '1px solid #1A2040';

export const tabId = (id) => `tab-${id}`;
export const panelId = (id) => `panel-${id}`;

// The tab bar: a tab list in the manner of the ARIA practices. Only the
// active tab is in the Tab order; the arrow keys, Home and End move to
// another tab and open it.
export default function TabBar({ activeTab, onSelect }) {
  const buttons = useRef({});

  const onKeyDown = (event) => {
    const index = TAB_LIST.findIndex((tab) => tab.id === activeTab);
    let next;
    if (event.key === 'ArrowRight') next = (index + 1) % TAB_LIST.length;
    else if (event.key === 'ArrowLeft') next = (index - 1 + TAB_LIST.length) % TAB_LIST.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = TAB_LIST.length - 1;
    else return;
    event.preventDefault();
    const { id } = TAB_LIST[next];
    onSelect(id);
    buttons.current[id]?.focus();
  };

  return (
    <nav
      className="flex items-center gap-1 px-6 pt-2 pb-0 shrink-0"
      style={{ background: 'rgba(8,12,24,0.6)', borderBottom: BAR_BORDER }}
    >
      <div role="tablist" aria-label="Sections" className="flex items-center gap-1" onKeyDown={onKeyDown}>
        {TAB_LIST.map((tab) => {
          const active = activeTab === tab.id;
          return (
            <button
              key={tab.id}
              ref={(element) => {
                buttons.current[tab.id] = element;
              }}
              id={tabId(tab.id)}
              type="button"
              role="tab"
              aria-selected={active}
              aria-controls={panelId(tab.id)}
              tabIndex={active ? 0 : -1}
              className={`tab-btn${active ? ' active' : ''}`}
              onClick={() => onSelect(tab.id)}
            >
              <SymbolLabel text={tab.label} />
            </button>
          );
        })}
      </div>
    </nav>
  );
}
