import { createContext, useContext } from 'react';

// The versions of the CV made in this session and what the result panel can
// do with them: { versions, shown, onStep(index), onRefine(change), note }.
// Null where no application provides it (a preview on its own).
export const CvSessionContext = createContext(null);

export const useCvSession = () => useContext(CvSessionContext);
