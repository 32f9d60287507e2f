import { useEffect, useRef, useState } from "react";
import { listen } from "../data/host.js";
import { errorText } from "../data/format.js";
import { dropOutcome, dropTargetSlot } from "./uploadFiles.js";

// Files dragged onto the window from the desktop, aimed at the upload slots on show (`slots`).
// `onDrop(slot, paths)` receives what a slot accepts of a drop on it, `onRefused(text)` why it
// took nothing. Answers the id of the slot under the pointer (null when none) and `boxRef(id)`,
// the ref that tells the hook where that slot's box is.
export function useFileDrop(slots, onDrop, onRefused) {
  const [dragOver, setDragOver] = useState(null);
  const boxes = useRef({});
  // The handler outlives renders, so it reads the slots shown at the moment of the event.
  const latest = useRef({});
  latest.current = { slots, onDrop, onRefused };

  useEffect(() => {
    let stop = null;
    let ended = false;
    const onDragDrop = ({ payload }) => {
      if (!payload) return;
      if (payload.type === "leave") {
        setDragOver(null);
        return;
      }
      if (payload.type !== "over" && payload.type !== "drop") return;
      const { slots: shown, onDrop: accept, onRefused: refuse } = latest.current;
      const target = dropTargetSlot(
        shown,
        (id) => boxes.current[id] ?? null,
        payload.position,
        window.devicePixelRatio,
      );
      if (payload.type === "over") {
        setDragOver(target?.id ?? null);
        return;
      }
      setDragOver(null);
      if (!target) return;
      const outcome = dropOutcome(target, payload.paths);
      if (outcome.error) {
        refuse(outcome.error);
        return;
      }
      accept(target, outcome.paths);
    };
    listen("drag-drop", onDragDrop).then(
      (unlisten) => {
        if (ended) unlisten();
        else stop = unlisten;
      },
      (reason) => console.error("Drag and drop unavailable:", errorText(reason)),
    );
    return () => {
      ended = true;
      if (stop) stop();
    };
  }, []);

  const boxRef = (id) => (element) => {
    if (element) boxes.current[id] = element;
    else delete boxes.current[id];
  };

  return { dragOver, boxRef };
}
