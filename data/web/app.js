// The consultation page: the rule sets, then one consultation driven through the JSON API, with
// the texts of the 80x25 screen. Every text from the server is put in as text, never as markup.
'use strict';

const TEXT = {
  question: (node) => 'Для этого условия:\n ' + node + '\nВведите ',
  variable: (name) => 'Каково значение переменной:' + name,
  formulaQuestions: 'Требуется задавать вопросы для оценки формулы',
  reusedValue: 'Использование ранее запрошенных значений для переменных в формуле.',
  result: (r) => 'Для этой гипотезы:\n ' + r.hypothesis + '\nКоэффициент определенности равен: ' +
      r.text,
  formulaDone: (node, text) => 'Узел «' + node + '» получил значение ' + text,
};

const $ = (id) => document.getElementById(id);
const panels = ['question', 'certainty', 'variable', 'formula', 'why', 'result', 'how-picker',
                'how', 'ended'];

let doc = null;        // the consultation as the server last gave it
let resultIndex = 0;   // the result shown
let helpText = null;   // the help file, once fetched
let helpReturn = null; // what had the focus before the help

function show(panel) {
  for (const id of panels) $(id).hidden = id !== panel;
}

function announce(text) {
  $('announce').textContent = '';
  // A change of the text after the region was emptied is read out even when it repeats.
  window.setTimeout(() => { $('announce').textContent = text; }, 50);
}

function failure(message) {
  const box = $('failure');
  box.textContent = message || '';
  box.hidden = !message;
}

async function request(method, path, body) {
  const options = {method, headers: {}};
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let json = null;
  try {
    json = await response.json();
  } catch (e) {
    json = {type: 'error', message: 'ответ сервера не прочитан'};
  }
  return {status: response.status, json};
}

// --- the list of rule sets -------------------------------------------------------------------

async function showRuleSets() {
  doc = null;
  history.replaceState(null, '', location.pathname);
  $('consultation').hidden = true;
  const list = $('set-list');
  list.replaceChildren();
  const reply = await request('GET', '/api/rule-sets');
  if (reply.status !== 200) return failure(reply.json.message);
  for (const set of reply.json.rule_sets) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = set.name;
    button.addEventListener('click', () => startConsultation(set.name));
    item.append(button);
    list.append(item);
  }
  $('sets').hidden = false;
  const first = list.querySelector('button');
  if (first) first.focus();
}

async function startConsultation(name) {
  failure('');
  const reply = await request('POST', '/api/consultations', {rule_set: name});
  if (reply.status !== 201) return failure(reply.json.message);
  history.replaceState(null, '', '?c=' + encodeURIComponent(reply.json.id));
  resultIndex = 0;
  render(reply.json);
}

// --- one consultation ----------------------------------------------------------------------

function renderNotices(need) {
  const box = $('notices');
  box.replaceChildren();
  for (const notice of need.notices || []) {
    const line = document.createElement('p');
    line.textContent = notice.type === 'formula_questions' ? TEXT.formulaQuestions
                                                           : TEXT.reusedValue;
    box.append(line);
  }
}

function render(next) {
  doc = next;
  $('sets').hidden = true;
  $('consultation').hidden = false;
  $('notices').replaceChildren();
  if (doc.status === 'open') return renderNeed(doc.need);
  if (doc.status === 'finished') return renderResult();
  show('ended');
  const text = doc.status === 'stopped' ? doc.error
      : doc.status === 'cancelled' ? 'Консультация прервана.' : '';
  $('ended-text').textContent = text;
  announce(text);
  $('again').focus();
}

function renderNeed(need) {
  renderNotices(need);
  if (need.type === 'question') {
    show('question');
    $('question-text').textContent = TEXT.question(need.node);
    announce('Для этого условия: ' + need.node);
    $('answer-menu').querySelector('button').focus();
  } else if (need.type === 'variable') {
    show('variable');
    $('variable-text').textContent = TEXT.variable(need.name);
    $('variable-input').value = '';
    announce(TEXT.variable(need.name));
    $('variable-input').focus();
  } else if (need.type === 'formula_done') {
    show('formula');
    announce(TEXT.formulaDone(need.node, need.text));
    $('formula-menu').querySelector('button').focus();
  }
}

// Gives the open need its input; a WHY that explained one more rule is shown before the need.
async function give(input) {
  failure('');
  const whyBefore = doc.need && doc.need.why ? doc.need.why.length : 0;
  const reply = await request('POST', '/api/consultations/' + doc.id + '/answer',
                              Object.assign({step: doc.step}, input));
  if (reply.status === 200) {
    const need = reply.json.need;
    if (input.why && need && need.why && need.why.length > whyBefore) {
      doc = reply.json;
      return showWhy(need.why[need.why.length - 1]);
    }
    return render(reply.json);
  }
  return reply;
}

function showWhy(lines) {
  show('why');
  $('why-text').textContent = '\n' + lines.join('\n');
  announce(lines.join(' '));
  $('why-continue').focus();
}

async function refresh() {
  const reply = await request('GET', '/api/consultations/' + doc.id);
  if (reply.status === 200) render(reply.json);
}

async function giveOrReport(input) {
  const refused = await give(input);
  if (refused) {
    failure(refused.json.message);
    if (refused.status === 409) await refresh();
  }
}

// --- certainty -----------------------------------------------------------------------------

function openCertainty() {
  show('certainty');
  $('certainty-input').value = '';
  $('certainty-input').disabled = false;
  $('certainty-error').hidden = true;
  $('certainty-ok').hidden = false;
  $('certainty-back').hidden = false;
  $('certainty-continue').hidden = true;
  $('certainty-input').focus();
}

async function submitCertainty(event) {
  event.preventDefault();
  if ($('certainty-input').disabled) return;
  const refused = await give({answer: $('certainty-input').value});
  if (!refused) return;
  if (refused.status !== 400) {
    failure(refused.json.message);
    return refresh();
  }
  $('certainty-error').textContent = refused.json.message;
  $('certainty-error').hidden = false;
  $('certainty-input').disabled = true;
  $('certainty-ok').hidden = true;
  $('certainty-back').hidden = true;
  $('certainty-continue').hidden = false;
  announce(refused.json.message.replace('\n', ' '));
  $('certainty-continue').focus();
}

// --- results and HOW ------------------------------------------------------------------------

function shownResults() {
  return doc.results.filter((r) => r.certainty !== null);
}

function renderResult() {
  const results = shownResults();
  if (resultIndex >= results.length) {
    show('ended');
    $('ended-text').textContent = '';
    announce('Результаты консультации показаны');
    $('again').focus();
    return;
  }
  show('result');
  $('result-text').textContent = '\n' + TEXT.result(results[resultIndex]);
  announce(TEXT.result(results[resultIndex]).replace(/\n/g, ' '));
  $('result-menu').querySelector('button').focus();
}

function openHowPicker() {
  const list = $('how-list');
  list.replaceChildren();
  if (!doc.how_nodes.length) return renderResult();
  for (const node of doc.how_nodes) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = node;
    button.addEventListener('click', () => explainHow(node));
    item.append(button);
    list.append(item);
  }
  show('how-picker');
  list.querySelector('button').focus();
}

let howBlocks = [];
let howShown = 0;

async function explainHow(node) {
  const reply = await request('POST', '/api/consultations/' + doc.id + '/how', {how: node});
  if (reply.status !== 200) return failure(reply.json.message);
  const how = reply.json;
  $('how-answered').hidden = true;
  if (how.applications.length) {
    howBlocks = how.applications;
    howShown = 0;
    $('how-text').textContent = how.heading + '\n';
    return nextHowBlock();
  }
  renderResult();
  if (how.answered.length) {
    $('how-answered').textContent = how.answered.join('\n');
    $('how-answered').hidden = false;
    announce(how.answered.join(' '));
  }
}

// The applications one at a time, each after the last, as the screen waits for ENTER.
function nextHowBlock() {
  if (howShown >= howBlocks.length) return renderResult();
  const block = howBlocks[howShown++];
  show('how');
  $('how-text').textContent += '\n' + block.join('\n') + '\n';
  announce(block.join(' '));
  $('how-continue').focus();
}

// --- help ----------------------------------------------------------------------------------

async function openHelp(where) {
  if (helpText === null) {
    const reply = await request('GET', '/api/help');
    if (reply.status !== 200) return failure(reply.json.message);
    helpText = reply.json;
  }
  helpReturn = document.activeElement;
  // The whole text, scrolled to the line that holds the position the screen opens it at.
  const characters = Array.from(helpText.text);
  const position = Math.min(helpText.positions[where] || 0, characters.length);
  const before = characters.slice(0, position).join('');
  const lineStart = before.lastIndexOf('\n') + 1;
  const rest = document.createElement('span');
  rest.textContent = before.slice(lineStart) + characters.slice(position).join('');
  $('help-text').replaceChildren(document.createTextNode(before.slice(0, lineStart)), rest);
  $('consultation').inert = true;
  $('help').hidden = false;
  $('help-text').scrollTop = rest.offsetTop - $('help-text').offsetTop;
  $('help-text').focus();
}

function closeHelp() {
  $('help').hidden = true;
  $('consultation').inert = false;
  if (helpReturn) helpReturn.focus();
}

// --- keys ----------------------------------------------------------------------------------

// In a menu the arrows move between the items and a Cyrillic capital chooses the item it begins.
function menuKeys(event) {
  const menu = event.target.closest('.menu');
  if (!menu) return;
  const buttons = Array.from(menu.querySelectorAll('button'));
  const at = buttons.indexOf(document.activeElement);
  if (['ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft'].includes(event.key) && at >= 0) {
    const step = event.key === 'ArrowDown' || event.key === 'ArrowRight' ? 1 : -1;
    buttons[(at + step + buttons.length) % buttons.length].focus();
    event.preventDefault();
  } else if (event.key === 'Home' || event.key === 'End') {
    buttons[event.key === 'Home' ? 0 : buttons.length - 1].focus();
    event.preventDefault();
  } else if (/^[А-ЯЁ]$/.test(event.key) && menu.id !== 'how-list') {
    const chosen = buttons.find((b) => b.textContent.startsWith(event.key));
    if (chosen) {
      chosen.click();
      event.preventDefault();
    }
  }
}

function escape(event) {
  if (event.key !== 'Escape') return;
  if (!$('help').hidden) closeHelp();
  else if (!$('certainty').hidden && !$('certainty-input').disabled) render(doc);
  else if (!$('how-picker').hidden) renderResult();
  else return;
  event.preventDefault();
}

function wire() {
  $('answer-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.dataset.answer) giveOrReport({answer: button.dataset.answer});
    else if (button.dataset.action === 'why') giveOrReport({why: true});
    else if (button.dataset.action === 'certainty') openCertainty();
  });
  $('formula-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.dataset.action === 'next') giveOrReport({next: true});
    else if (button.dataset.action === 'why') giveOrReport({why: true});
  });
  $('result-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    $('how-answered').hidden = true;
    if (button.dataset.action === 'next') {
      resultIndex++;
      renderResult();
    } else if (button.dataset.action === 'how') {
      openHowPicker();
    }
  });
  for (const button of document.querySelectorAll('[data-help]'))
    button.addEventListener('click', () => openHelp(button.dataset.help));
  $('certainty').addEventListener('submit', submitCertainty);
  $('certainty-back').addEventListener('click', () => render(doc));
  $('certainty-continue').addEventListener('click', () => render(doc));
  $('variable').addEventListener('submit', (event) => {
    event.preventDefault();
    giveOrReport({value: $('variable-input').value});
  });
  $('why-continue').addEventListener('click', () => render(doc));
  $('how-continue').addEventListener('click', nextHowBlock);
  $('how-cancel').addEventListener('click', renderResult);
  $('again').addEventListener('click', showRuleSets);
  $('help-close').addEventListener('click', closeHelp);
  document.addEventListener('keydown', menuKeys);
  document.addEventListener('keydown', escape);
}

async function begin() {
  wire();
  const id = new URLSearchParams(location.search).get('c');
  if (!id) return showRuleSets();
  const reply = await request('GET', '/api/consultations/' + encodeURIComponent(id));
  if (reply.status !== 200) {
    failure(reply.json.message);
    return showRuleSets();
  }
  render(reply.json);
}

begin();
