import React from 'react';
import ReactDOM from 'react-dom/client';
import AppRoot from './components/AppRoot.jsx';
import './styles.css';

ReactDOM.createRoot(document.getElementById('root')).render(
  <React.StrictMode>
    <AppRoot />
  </React.StrictMode>,
);
