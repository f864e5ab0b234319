#!/usr/bin/python3
"""The phone's side of a visit in a real headless Chromium: opens the page at URL, picks FILES
through its file input, watches every photo's bar and the bar for all until the uploads end,
and (unless told --no-send) presses "send". Prints one line per photo ("<name> <state text>
<bar value>/<bar max>"), then "total <value>", then the page's message, and exits 0 when the
page behaved: every bar full or refused, the total at 100, the send button usable."""
import os
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def browser(profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=412,915"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = "/usr/bin/chromium"
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait(what, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(0.1)
    return None


def main():
    args = sys.argv[1:]
    send = "--no-send" not in args
    args = [a for a in args if a != "--no-send"]
    url, files = args[0], args[1:]
    with tempfile.TemporaryDirectory(prefix="phone-chromium-") as profile:
        driver = browser(profile)
        try:
            driver.get(url)
            pick = driver.find_element(By.ID, "pick")
            message = driver.find_element(By.ID, "message")
            if not pick.is_enabled():
                print("message " + message.text)
                return 3
            # Selenium gives a multiple file input several files as lines of one value.
            pick.send_keys("\n".join(files))
            seen = set()

            def settled():
                items = driver.find_elements(By.CSS_SELECTOR, "#list li")
                for li in items:
                    bar = li.find_element(By.TAG_NAME, "progress")
                    seen.add((li.find_element(By.CLASS_NAME, "name").text, bar.get_attribute("value")))
                return len(items) == len(files) and all(li.get_attribute("class") in ("done", "refused") for li in items)

            ok = wait(settled) is not None
            items = driver.find_elements(By.CSS_SELECTOR, "#list li")
            for li in items:
                bar = li.find_element(By.TAG_NAME, "progress")
                state = li.find_element(By.CLASS_NAME, "state").text
                print("%s | %s | %s/%s" % (li.find_element(By.CLASS_NAME, "name").text, state,
                                          bar.get_attribute("value"), bar.get_attribute("max")))
                full = bar.get_attribute("value") == bar.get_attribute("max")
                ok = ok and (full if li.get_attribute("class") == "done" else True)
            total = driver.find_element(By.ID, "total").get_attribute("value")
            print("total " + total)
            ok = ok and total == "100"
            button = driver.find_element(By.ID, "send")
            if send:
                ok = ok and button.is_enabled()
                button.click()
                wait(lambda: message.is_displayed() and message.text)
            print("message " + (message.text if message.is_displayed() else ""))
            return 0 if ok else 1
        finally:
            driver.quit()


if __name__ == "__main__":
    sys.exit(main())
