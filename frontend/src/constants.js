// Tables that drive the page's rendering.

export const TAB_LIST = [
  { id: 'templates', label: '⬡ Templates' },
  { id: 'import', label: '↗ Import' },
  { id: 'manual', label: '✎ Manual' },
  { id: 'api', label: '⚙ Settings' },
];

export const FORM_SECTIONS = [
  {
    key: 'identity',
    label: '👤 Identity',
    rows: 2,
    placeholder: 'Full name, date of birth, nationality...',
  },
  {
    key: 'contact',
    label: '📍 Contact & Links',
    rows: 2,
    placeholder: 'Email, phone, city, country, LinkedIn, GitHub...',
  },
  {
    key: 'summary',
    label: '💬 Profile Summary',
    rows: 3,
    placeholder: 'Describe yourself in 2-3 impactful sentences...',
  },
  {
    key: 'education',
    label: '🎓 Education',
    rows: 4,
    placeholder: 'Degree \u2014 School \u2014 City \u2014 2020-2023\nRelevant courses, honours...',
  },
  {
    key: 'experience',
    label: '💼 Work Experience',
    rows: 5,
    placeholder:
      'Title \u2014 Company \u2014 Location \u2014 06/2022\u201306/2023\n• Achievement 1\n• Achievement 2',
  },
  {
    key: 'projects',
    label: '🚀 Projects',
    rows: 4,
    placeholder: 'Project Name | Link\nDescription, tech stack, impact...',
  },
  {
    key: 'skills',
    label: '🛠 Technical Skills',
    rows: 3,
    placeholder: 'Go, Python, React, Docker, Kubernetes, PostgreSQL...',
  },
  {
    key: 'languages',
    label: '🗣 Languages',
    rows: 2,
    placeholder: 'English (native), French (C1), German (B2)...',
  },
  {
    key: 'hobbies',
    label: '🎨 Interests & Hobbies',
    rows: 2,
    placeholder: 'Open source, photography, chess...',
  },
];

export const PROGRESS_STEPS = [
  {
    icon: '🤖',
    text: "Analyse des données par l'IA...",
    sub: 'Lecture et compréhension de votre profil',
  },
  {
    icon: '\u270D\uFE0F',
    text: 'Rédaction du code LaTeX...',
    sub: 'Gemini génère votre CV personnalisé',
  },
  {
    icon: '🎨',
    text: 'Mise en forme du template...',
    sub: 'Application du style sélectionné',
  },
  {
    icon: '\u2699\uFE0F',
    text: 'Compilation pdflatex...',
    sub: 'Conversion en fichier PDF',
  },
  {
    icon: '✨',
    text: 'Finalisation...',
    sub: 'Votre CV est presque prêt',
  },
];

// Which of the five steps each stage of the backend's generation shows. A
// rate-limit wait stays on the step it interrupts.
export const STAGE_STEP = {
  asking: 1,
  preparing: 2,
  compiling: 3,
  repairing: 3,
  checking: 4,
};

// How long a notification stays, and the overlay's timers (milliseconds).
export const NOTIFICATION_MS = 5500;
export const DOTS_MS = 500;
export const CLOCK_MS = 1000;

// What to install when pdflatex is missing, on Linux: TeX Live from the
// distribution's packages.
export const TEXLIVE_INSTALL = 'sudo apt install texlive-latex-recommended texlive-latex-extra texlive-fonts-recommended';
export const AI_STUDIO_DOMAIN = 'aistudio.google.com';
export const AI_STUDIO_KEY_URL = 'https://aistudio.google.com/app/apikey';

// The AI providers the Settings tab offers, in the backend's names.
export const PROVIDERS = [
  { id: 'gemini', label: 'Google Gemini' },
  { id: 'openai', label: 'OpenAI-compatible' },
];

export const DEFAULT_GEMINI_MODEL = 'gemini-flash-latest';
