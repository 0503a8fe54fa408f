import React from 'react';
import ReactDOM from 'react-dom/client';
import AppRoot from './components/AppRoot.jsx';
import './styles.css';
import { bakeGrain } from './grain.js';

ReactDOM.createRoot(document.getElementById('root')).render(
  <React.StrictMode>
    <AppRoot />
  </React.StrictMode>,
);

bakeGrain();
