import { describe, expect, test } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEffect, useRef, useState } from "react";
import Modal from "./Modal.jsx";

function Dialog({ name, onClose, focusField = false, children }) {
  const field = useRef(null);
  useEffect(() => {
    if (focusField) field.current.focus();
  }, [focusField]);
  return (
    <Modal labelledBy={`${name}-title`}>
      <h2 id={`${name}-title`}>{name}</h2>
      <input ref={field} aria-label={`${name} field`} />
      <button type="button" disabled>
        {name} busy
      </button>
      <button type="button" onClick={onClose}>
        Close {name}
      </button>
      {children}
    </Modal>
  );
}

function Page() {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  return (
    <main>
      <button type="button" onClick={() => setFirst(true)}>
        Open
      </button>
      {first && (
        <Dialog name="first" onClose={() => setFirst(false)}>
          <button type="button" onClick={() => setSecond(true)}>
            Open second
          </button>
        </Dialog>
      )}
      {second && <Dialog name="second" focusField onClose={() => setSecond(false)} />}
    </main>
  );
}

const focused = () => document.activeElement;
const tab = (shiftKey = false) => fireEvent.keyDown(focused(), { key: "Tab", shiftKey });
const button = (name) => screen.getByRole("button", { name });
const dialogNamed = (name) => screen.getByRole("dialog", { name });

function openFirst() {
  const view = render(<Page />);
  button("Open").focus();
  fireEvent.click(button("Open"));
  return view;
}

describe("Modal", () => {
  test("takes the focus, keeps Tab inside, leaves the page behind inert and gives the focus back", () => {
    const { container } = openFirst();
    expect(focused()).toBe(dialogNamed("first"));
    expect(container.hasAttribute("inert")).toBe(true);
    expect(dialogNamed("first").closest("[inert]")).toBeNull();

    const order = [];
    for (let i = 0; i < 4; i += 1) {
      tab();
      order.push(focused().getAttribute("aria-label") ?? focused().textContent);
    }
    // The disabled button is passed over; after the last control Tab starts again at the first.
    expect(order).toEqual(["first field", "Close first", "Open second", "first field"]);
    tab(true);
    expect(focused().textContent).toBe("Open second");

    fireEvent.keyDown(focused(), { key: "Escape" });
    expect(dialogNamed("first")).toBeTruthy();

    fireEvent.click(button("Close first"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(container.hasAttribute("inert")).toBe(false);
    expect(focused()).toBe(button("Open"));
  });

  test("a dialog over a dialog owns the keys until it closes; a field it focuses keeps the focus", () => {
    const { container } = openFirst();
    act(() => button("Open second").focus());
    fireEvent.click(button("Open second"));
    expect(focused()).toBe(screen.getByLabelText("second field"));
    expect(dialogNamed("first").closest("[inert]")).not.toBeNull();
    expect(container.hasAttribute("inert")).toBe(true);
    tab();
    expect(focused()).toBe(button("Close second"));
    tab();
    expect(focused()).toBe(screen.getByLabelText("second field"));

    fireEvent.click(button("Close second"));
    expect(dialogNamed("first").closest("[inert]")).toBeNull();
    expect(container.hasAttribute("inert")).toBe(true);
    expect(focused()).toBe(button("Open second"));
  });

  test("an element that was inert before the dialog opened stays inert after it closes", () => {
    const aside = document.createElement("aside");
    aside.setAttribute("inert", "");
    document.body.append(aside);
    openFirst();
    fireEvent.click(button("Close first"));
    expect(aside.hasAttribute("inert")).toBe(true);
    aside.remove();
  });
});
