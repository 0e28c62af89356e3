// Stand-in for the page application, embedded when web/dist has not been
// built: it shows which window it runs in, so the shell can be tried alone.
const root = document.getElementById('root');
const view = window.location.hash.replace(/^#\/?/, '') || 'popup';
const heading = document.createElement('h1');
heading.textContent = 'Ferrowatch';
const note = document.createElement('p');
note.textContent = `The pages are not built (view: ${view}).`;
root.append(heading, note);
