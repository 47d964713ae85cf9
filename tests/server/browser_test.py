#!/usr/bin/python3
"""The consultation page in headless Chromium, driven with the keyboard alone.

Starts `vurshell serve` on a free loopback port with a fresh database, consults loan.rul from the
first question to HOW (WHY at two levels, a certainty typed wrong then right, the variables, a
reload in the middle), shows a node text that is a script tag as text, and checks the page at 360
and 1920 pixels wide. A screenshot of every step goes to the directory given.

usage: browser_test.py VURSHELL FIXTURE_DIR EXAMPLES_DIR SCREENSHOT_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

vurshell, fixture_dir, examples_dir, shots = sys.argv[1:5]
os.makedirs(shots, exist_ok=True)
for old in os.listdir(shots):
    if old.endswith(".png"):
        os.remove(os.path.join(shots, old))

work = tempfile.mkdtemp(prefix="vur-browser-")
server = subprocess.Popen(
    [vurshell, "serve", os.path.join(examples_dir, "loan.rul"),
     os.path.join(fixture_dir, "server", "hostile.rul"), "--listen", "127.0.0.1:0",
     "--db", os.path.join(work, "c.sqlite")],
    stdout=subprocess.PIPE, text=True, cwd=work)
line = server.stdout.readline()
assert line.startswith("vurshell serve: http://"), line
url = line.split(": ", 1)[1].strip()

options = webdriver.ChromeOptions()
for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + os.path.join(work, "profile"), "--window-size=1920,1080"]:
    options.add_argument(flag)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                          "/usr/bin/chromedriver"), options=options)
driver.set_page_load_timeout(20)
wait = WebDriverWait(driver, 10)
step_number = 0
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def shot(name):
    global step_number
    step_number += 1
    driver.save_screenshot(os.path.join(shots, "%02d-%s.png" % (step_number, name)))


def keys(*sequence):
    ActionChains(driver).send_keys(*sequence).perform()


def visible_text(element_id):
    return driver.find_element(By.ID, element_id).text


def wait_visible(element_id, contains=""):
    def ready(d):
        e = d.find_element(By.ID, element_id)
        return e.is_displayed() and contains in (e.text or e.get_attribute("textContent"))
    try:
        wait.until(ready)
    except TimeoutException:
        failures.append("%s with %r never shown" % (element_id, contains))
        print("FAILED: %s with %r never shown" % (element_id, contains), file=sys.stderr)
        shot("timeout-" + element_id)
        raise


def focused_text():
    return driver.switch_to.active_element.text


def fits_width():
    return driver.execute_script(
        "return document.documentElement.scrollWidth <= window.innerWidth")


try:
    driver.get(url)
    wait_visible("set-list", "loan.rul")
    shot("rule-sets")
    check(focused_text() == "hostile.rul", "the first rule set has the focus")
    keys(Keys.ARROW_DOWN, Keys.ENTER)  # loan.rul

    wait_visible("variable-text", "Каково значение переменной:кредит")
    check("Требуется задавать вопросы для оценки формулы" in visible_text("notices"),
          "the formula notice before the first variable")
    label = driver.execute_script("return document.getElementById('variable-input').labels[0].textContent")
    check(label == "Каково значение переменной:кредит", "the variable's input has its label")
    shot("variable")
    keys("50", Keys.ENTER)
    wait_visible("variable-text", "залог")
    keys("100", Keys.ENTER)

    wait_visible("formula", "Для просмотра причины этих вопросов,")
    shot("formula-choice")
    keys(Keys.ARROW_RIGHT, Keys.ENTER)  # ПОЧЕМУ
    wait_visible("why-text", "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:")
    check("ПОСЫЛКА 1: ltv < 0.8" in visible_text("why-text"), "WHY level 1 names the expression")
    shot("why-level-1")
    keys(Keys.ENTER)  # Для продолжения нажмите ENTER
    wait_visible("formula")
    keys(Keys.ARROW_RIGHT, Keys.ENTER)
    wait_visible("why-text", "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:")
    check(" выдать кредит" in visible_text("why-text"), "WHY level 2 is the rule of the hypothesis")
    shot("why-level-2")
    keys(Keys.ENTER)
    wait_visible("formula")
    keys(Keys.ENTER)  # ДАЛЬШЕ

    wait_visible("question-text", "были просрочки")
    check(visible_text("question-text").startswith("Для этого условия:"), "the question's text")
    check("были просрочки" in driver.find_element(By.ID, "announce").get_attribute("textContent"),
          "the live region announces the question")
    shot("question")
    keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ENTER)  # КОЭФФИЦИЕНТ
    wait_visible("certainty", "в интервале [-1.0...1.0]")
    keys("0,5", Keys.ENTER)
    wait_visible("certainty-error", "Неверно задан коэффициент")
    shot("certainty-wrong")
    keys(Keys.ENTER)  # нажмите ENTER
    wait_visible("question-text", "были просрочки")
    keys("К")  # the Cyrillic capital chooses КОЭФФИЦИЕНТ
    wait_visible("certainty")
    keys("1.5", Keys.ENTER)
    wait_visible("certainty-error", "Заданный коэффициент не входит\nв допустимые границы интервала")
    shot("certainty-out-of-range")
    keys(Keys.ENTER, "К")
    wait_visible("certainty")
    keys("-1", Keys.ENTER)

    wait_visible("variable-text", "платеж")
    address = driver.current_url
    check("?c=" in address, "the consultation's id is in the address")
    driver.refresh()
    wait_visible("variable-text", "Каково значение переменной:платеж")
    shot("after-reload")
    keys("30", Keys.ENTER)
    wait_visible("variable-text", "доход")
    keys("100", Keys.ENTER)
    wait_visible("formula")
    keys(Keys.ENTER)
    wait_visible("question-text", "постоянная работа")
    keys("Д")  # ДА
    wait_visible("formula")
    check("Использование ранее запрошенных значений для переменных в формуле."
          in visible_text("notices"), "the notice of values used again")
    shot("reused-values")
    keys(Keys.ENTER)

    wait_visible("result-text", "Коэффициент определенности равен: 0.952")
    check(" выдать кредит" in visible_text("result-text"), "the first result")
    shot("result-1")
    keys(Keys.ARROW_RIGHT, Keys.ENTER)  # КАК
    wait_visible("how-picker", "ВЫБЕРИТЕ УЗЕЛ")
    shot("how-picker")
    keys(Keys.ARROW_DOWN, Keys.ENTER)  # выдать кредит
    wait_visible("how-text", "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:")
    check("К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.4" in visible_text("how-text"),
          "the first application")
    shot("how-1")
    keys(Keys.ENTER)
    wait_visible("how-text", "NOT(были просрочки)")
    keys(Keys.ENTER)
    wait_visible("how-text", "ИСПОЛЬЗОВАЛАСЬ  импликация типа И")
    shot("how-3")
    keys(Keys.ENTER)
    wait_visible("result-text", "0.952")
    keys(Keys.ENTER)  # ДАЛЬШЕ
    wait_visible("result-text", "отказать в кредите")
    keys("С")  # СПРАВКА
    wait_visible("help")
    shot("help")
    keys(Keys.ESCAPE)
    wait_visible("result-text", "отказать в кредите")
    keys(Keys.ENTER)
    wait_visible("again")
    keys(Keys.ENTER)

    wait_visible("set-list", "hostile.rul")
    keys(Keys.ENTER)  # hostile.rul
    wait_visible("question-text", "<script>alert(1)</script>")
    try:
        driver.switch_to.alert
        check(False, "a node text ran as a script")
    except NoAlertPresentException:
        pass
    check(driver.execute_script("return document.querySelectorAll('main script').length") == 0,
          "no script element came from a node text")
    shot("script-node-as-text")

    driver.set_window_size(360, 800)
    wait_visible("question-text", "<script>")
    check(fits_width(), "360 px: nothing wider than the screen")
    shot("question-360px")
    keys("П")  # ПОЧЕМУ
    wait_visible("why-text", "ПОСЫЛКА 1: <script>alert(1)</script>")
    check(fits_width(), "360 px: the WHY text wraps")
    shot("why-360px")
    driver.set_window_size(1920, 1080)
    check(fits_width(), "1920 px")
    shot("why-1920px")

    csp = [entry for entry in driver.get_log("browser")
           if "Content Security Policy" in entry.get("message", "")]
    check(not csp, "no CSP violation: %s" % csp)
finally:
    driver.quit()
    server.send_signal(signal.SIGTERM)
    try:
        status = server.wait(timeout=10)
        check(status == 0, "the server ends with 0 after SIGTERM")
    except subprocess.TimeoutExpired:
        server.kill()
        check(False, "the server did not end after SIGTERM")
    shutil.rmtree(work, ignore_errors=True)

print("%d screenshots in %s" % (step_number, shots))
sys.exit(1 if failures else 0)
