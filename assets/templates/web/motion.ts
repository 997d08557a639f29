import { gsap } from "gsap";
import { ScrollTrigger } from "gsap/ScrollTrigger";

export type MotionIntensity = "subtle" | "standard" | "high" | "cinematic";

export interface MotionOptions {
  intensity?: MotionIntensity | string;
}

interface MotionSettings {
  y: number;
  duration: number;
  stagger: number;
  scrub: boolean;
}

const SETTINGS: Record<MotionIntensity, MotionSettings> = {
  subtle: { y: 16, duration: 0.45, stagger: 0.06, scrub: false },
  standard: { y: 28, duration: 0.65, stagger: 0.08, scrub: false },
  high: { y: 40, duration: 0.8, stagger: 0.1, scrub: true },
  cinematic: { y: 48, duration: 0.95, stagger: 0.12, scrub: true },
};

const ANIMATED =
  "[data-reveal],[data-split] .word,[data-hero-visual],[data-hero-product],[data-clip-reveal]," +
  "[data-scene-reveal],[data-parallax],[data-scale-scrub],[data-motion-motif],[data-stack-card]";

const WIDE_QUERY = "(min-width: 900px)";

function all<T extends Element = HTMLElement>(selector: string, root: ParentNode = document): T[] {
  return Array.from(root.querySelectorAll<T>(selector));
}

export function splitWords(element: HTMLElement): HTMLElement[] {
  if (element.dataset.splitReady === "1") {
    return all<HTMLElement>(".word", element);
  }
  element.dataset.splitReady = "1";
  const text = element.textContent ?? "";
  element.textContent = "";
  const words: HTMLElement[] = [];
  for (const part of text.split(/(\s+)/)) {
    if (part === "") continue;
    if (/^\s+$/.test(part)) {
      element.appendChild(document.createTextNode(part));
      continue;
    }
    const span = document.createElement("span");
    span.className = "word";
    span.style.display = "inline-block";
    span.textContent = part;
    element.appendChild(span);
    words.push(span);
  }
  return words;
}

function revealFrom(kind: string | undefined, s: MotionSettings): gsap.TweenVars {
  switch (kind) {
    case "left":
      return { x: -s.y, opacity: 0 };
    case "right":
      return { x: s.y, opacity: 0 };
    case "scale":
      return { scale: 0.92, opacity: 0 };
    case "blur":
      return { filter: "blur(12px)", opacity: 0 };
    default:
      return { y: s.y, opacity: 0 };
  }
}

function showFinalState(): void {
  for (const loader of all("[data-loader]")) loader.style.display = "none";
  document.body.classList.remove("is-loading");
  gsap.set(all(ANIMATED), { opacity: 1, clearProps: "transform,clipPath,filter" });
  for (const gate of all("[data-content-gate]")) gate.style.visibility = "visible";
}

function loaderGate(cinematic: boolean): gsap.core.Timeline | null {
  const loader = document.querySelector<HTMLElement>("[data-loader]");
  if (!loader) return null;
  document.body.classList.add("is-loading");
  const timeline = gsap.timeline();
  const bar = loader.querySelector<HTMLElement>("[data-loader-progress]");
  if (bar) {
    timeline.fromTo(
      bar,
      { scaleX: 0, transformOrigin: "left center" },
      { scaleX: 1, duration: cinematic ? 1.15 : 0.75, ease: "power2.inOut" },
    );
  } else {
    timeline.to({}, { duration: cinematic ? 0.9 : 0.55 });
  }
  timeline.to(loader, {
    autoAlpha: 0,
    duration: 0.42,
    ease: "power2.out",
    onComplete: () => document.body.classList.remove("is-loading"),
  });
  timeline.set(all("[data-content-gate]"), { visibility: "visible" });
  const scenes = all("[data-scene-reveal]");
  if (scenes.length > 0) {
    timeline.from(scenes, {
      y: cinematic ? 36 : 22,
      opacity: 0,
      duration: 0.7,
      stagger: 0.08,
      ease: "power3.out",
    });
  }
  return timeline;
}

function heroEntrance(s: MotionSettings, heavy: boolean, cinematic: boolean, after: gsap.core.Timeline | null): void {
  const hero = document.querySelector<HTMLElement>("[data-hero]");
  if (!hero) return;
  const timeline = gsap.timeline({ paused: after !== null });
  const words = all<HTMLElement>("[data-split]", hero).flatMap((el) => splitWords(el));
  if (words.length > 0) {
    timeline.from(words, {
      y: s.y,
      opacity: 0,
      duration: s.duration,
      stagger: cinematic ? 0.04 : 0.03,
      ease: "power3.out",
    });
  }
  const parts = all<HTMLElement>("[data-reveal]", hero);
  if (parts.length > 0) {
    timeline.from(
      parts,
      { y: s.y / 2, opacity: 0, duration: s.duration, stagger: s.stagger, ease: "power2.out" },
      words.length > 0 ? "-=0.4" : 0,
    );
  }
  const visual = hero.querySelector<HTMLElement>("[data-hero-visual]");
  if (heavy && visual) {
    timeline.from(visual, { scale: 1.08, opacity: 0, duration: s.duration * 1.4, ease: "power2.out" }, 0);
  }
  if (after) after.eventCallback("onComplete", () => void timeline.play());
}

function scrollReveals(s: MotionSettings): void {
  const hero = document.querySelector("[data-hero]");
  for (const el of all<HTMLElement>("[data-reveal]")) {
    if (hero && hero.contains(el)) continue;
    if (el.closest("[data-reveal-stagger]")) continue;
    gsap.from(el, {
      ...revealFrom(el.dataset.reveal, s),
      duration: s.duration,
      ease: "power3.out",
      scrollTrigger: { trigger: el, start: "top 88%", once: true },
    });
  }
  for (const parent of all<HTMLElement>("[data-reveal-stagger]")) {
    const children = Array.from(parent.children) as HTMLElement[];
    if (children.length === 0) continue;
    gsap.from(children, {
      y: s.y,
      opacity: 0,
      duration: s.duration,
      stagger: s.stagger,
      ease: "power3.out",
      scrollTrigger: { trigger: parent, start: "top 85%", once: true },
    });
  }
}

function compactNavigation(): void {
  for (const header of all<HTMLElement>("[data-nav-shrink]")) {
    ScrollTrigger.create({
      start: 40,
      end: "max",
      onToggle: (self) => header.classList.toggle("is-compact", self.isActive),
    });
  }
}

function scrollProgress(): void {
  const bars = all<HTMLElement>("[data-scroll-progress]");
  const labels = all<HTMLElement>("[data-scroll-percent]");
  if (bars.length === 0 && labels.length === 0) return;
  gsap.set(bars, { scaleX: 0, transformOrigin: "left center" });
  ScrollTrigger.create({
    start: 0,
    end: "max",
    onUpdate: (self) => {
      gsap.set(bars, { scaleX: self.progress });
      for (const label of labels) label.textContent = `${Math.round(self.progress * 100)}%`;
    },
  });
}

function heroProduct(cinematic: boolean): void {
  for (const el of all<HTMLElement>("[data-hero-product]")) {
    const hero = el.closest("[data-hero]") ?? el;
    gsap.fromTo(
      el,
      { scale: cinematic ? 1.18 : 1.08, rotate: cinematic ? 12 : 6 },
      {
        scale: 1,
        rotate: 0,
        ease: "none",
        scrollTrigger: { trigger: hero, start: "top top", end: "bottom top", scrub: true },
      },
    );
  }
}

function clipReveals(s: MotionSettings): void {
  for (const el of all<HTMLElement>("[data-clip-reveal]")) {
    gsap.fromTo(
      el,
      { clipPath: "inset(12% 12% 12% 12% round 24px)" },
      {
        clipPath: "inset(0% 0% 0% 0% round 0px)",
        duration: s.duration * 1.3,
        ease: "power3.out",
        scrollTrigger: { trigger: el, start: "top 85%", once: true },
      },
    );
  }
}

function marquees(cinematic: boolean): void {
  for (const marquee of all<HTMLElement>("[data-marquee]")) {
    const inner = marquee.querySelector<HTMLElement>("[data-marquee-inner]");
    if (!inner) continue;
    if (inner.dataset.marqueeCloned !== "1") {
      inner.dataset.marqueeCloned = "1";
      for (const child of Array.from(inner.children)) {
        const copy = child.cloneNode(true) as HTMLElement;
        copy.setAttribute("aria-hidden", "true");
        inner.appendChild(copy);
      }
    }
    gsap.to(inner, { xPercent: -50, duration: cinematic ? 22 : 28, ease: "none", repeat: -1 });
  }
}

function announce(name: string, detail: Record<string, unknown>): void {
  document.dispatchEvent(new CustomEvent(name, { detail }));
}

function pinnedStories(cinematic: boolean): void {
  for (const story of all<HTMLElement>("[data-pin-story]")) {
    const stages = all<HTMLElement>("[data-pin-stage]", story);
    if (stages.length === 0) continue;
    const backgrounds = all<HTMLElement>("[data-chapter-bg]", story).map((el) => el.dataset.chapterBg ?? "");
    const previews = all<HTMLElement>("[data-hero-preview]", story);
    const links = all<HTMLElement>("[data-chapter-link]", story);
    gsap.set(stages.slice(1), { autoAlpha: 0 });
    let active = -1;
    const activate = (index: number) => {
      if (index === active) return;
      active = index;
      stages.forEach((stage, i) => gsap.to(stage, { autoAlpha: i === index ? 1 : 0, duration: 0.5 }));
      previews.forEach((el, i) => el.classList.toggle("is-active", i === index));
      links.forEach((el, i) => el.classList.toggle("is-active", i === index));
      const background = backgrounds[index] ?? "";
      if (background) gsap.to(document.body, { backgroundColor: background, duration: 0.6 });
      announce("orvane:chapter", { index, background });
    };
    const length = Math.max(stages.length, 2) * (cinematic ? 120 : 90);
    ScrollTrigger.create({
      trigger: story,
      start: "top top",
      end: () => `+=${(window.innerHeight * length) / 100}`,
      pin: true,
      onUpdate: (self) => activate(Math.min(stages.length - 1, Math.floor(self.progress * stages.length))),
    });
    activate(0);
  }
}

function parallax(cinematic: boolean): void {
  for (const el of all<HTMLElement>("[data-parallax]")) {
    const speed = Number.parseFloat(el.dataset.parallax ?? "") || 0.25;
    gsap.to(el, {
      yPercent: -speed * (cinematic ? 28 : 18),
      ease: "none",
      scrollTrigger: { trigger: el, start: "top bottom", end: "bottom top", scrub: true },
    });
  }
}

function scaleScrubs(cinematic: boolean): void {
  for (const el of all<HTMLElement>("[data-scale-scrub]")) {
    gsap.fromTo(
      el,
      { scale: cinematic ? 1.25 : 1.12 },
      { scale: 1, ease: "none", scrollTrigger: { trigger: el, start: "top bottom", end: "top center", scrub: true } },
    );
  }
}

function horizontalScrolls(): void {
  for (const section of all<HTMLElement>("[data-hscroll]")) {
    const track = section.querySelector<HTMLElement>("[data-hscroll-track]");
    if (!track) continue;
    const overflow = () => Math.max(0, track.scrollWidth - section.clientWidth);
    gsap.to(track, {
      x: () => -overflow(),
      ease: "none",
      scrollTrigger: {
        trigger: section,
        start: "top top",
        end: () => `+=${overflow()}`,
        pin: true,
        scrub: true,
        invalidateOnRefresh: true,
      },
    });
  }
}

function stackedCards(): void {
  for (const stack of all<HTMLElement>("[data-stack-cards]")) {
    const cards = all<HTMLElement>("[data-stack-card]", stack);
    cards.forEach((card, index) => {
      const scale = Math.max(0.92, 1 - (cards.length - index - 1) * 0.02);
      gsap.to(card, {
        scale,
        ease: "none",
        scrollTrigger: { trigger: card, start: "top 18%", endTrigger: stack, end: "bottom 18%", pin: true, pinSpacing: false, scrub: true },
      });
    });
  }
}

function counters(): void {
  for (const el of all<HTMLElement>("[data-count]")) {
    const target = Number.parseFloat(el.dataset.count ?? "");
    if (!Number.isFinite(target)) continue;
    const whole = Number.isInteger(target);
    const state = { value: 0 };
    el.textContent = whole ? "0" : "0.0";
    gsap.to(state, {
      value: target,
      duration: 1.4,
      ease: "power2.out",
      scrollTrigger: { trigger: el, start: "top 85%", once: true },
      onUpdate: () => {
        el.textContent = whole ? String(Math.round(state.value)) : state.value.toFixed(1);
      },
    });
  }
}

function sectionThroughline(): void {
  const sections = all<HTMLElement>("[data-section]");
  const marked = document.querySelector("[data-motion-throughline]") !== null;
  if (!marked && sections.length < 2) return;
  sections.forEach((section, index) => {
    const background = section.dataset.sectionBg ?? "";
    const enter = () => {
      sections.forEach((other) => other.classList.toggle("is-active-section", other === section));
      if (background) gsap.to(document.body, { backgroundColor: background, duration: 0.6 });
      announce("orvane:section", { index, id: section.id, background });
    };
    ScrollTrigger.create({ trigger: section, start: "top center", end: "bottom center", onEnter: enter, onEnterBack: enter });
  });
}

function motifScrubs(cinematic: boolean): void {
  for (const el of all<HTMLElement>("[data-motion-motif]")) {
    const section = el.closest("[data-section], section") ?? el;
    gsap.fromTo(
      el,
      { scale: cinematic ? 1.12 : 1.06, rotate: cinematic ? -4 : -2 },
      { scale: 1, rotate: 0, ease: "none", scrollTrigger: { trigger: section, start: "top bottom", end: "bottom top", scrub: true } },
    );
  }
}

export function initOrvaneMotion(options: MotionOptions = {}): () => void {
  gsap.registerPlugin(ScrollTrigger);
  ScrollTrigger.getAll().forEach((trigger) => trigger.kill());
  gsap.globalTimeline.clear();

  const intensity = (options.intensity ?? "cinematic") as string;
  const known: MotionIntensity = Object.prototype.hasOwnProperty.call(SETTINGS, intensity)
    ? (intensity as MotionIntensity)
    : "standard";
  const settings = SETTINGS[known];
  const heavy = known === "high" || known === "cinematic";
  const cinematic = known === "cinematic";
  document.documentElement.classList.add("motion-ready");

  if (window.matchMedia("(prefers-reduced-motion: reduce)").matches) {
    showFinalState();
    return () => document.documentElement.classList.remove("motion-ready");
  }

  const context = gsap.context(() => {
    for (const frame of all<HTMLElement>("[data-clip-reveal],[data-hero-visual],[data-scale-scrub]")) {
      if (frame.parentElement) frame.parentElement.style.overflow = "hidden";
    }
    const gate = heavy ? loaderGate(cinematic) : null;
    heroEntrance(settings, heavy, cinematic, gate);
    scrollReveals(settings);
    compactNavigation();
    if (!heavy) return;
    scrollProgress();
    heroProduct(cinematic);
    clipReveals(settings);
    marquees(cinematic);
    parallax(cinematic);
    scaleScrubs(cinematic);
    counters();
    sectionThroughline();
    motifScrubs(cinematic);
    const media = gsap.matchMedia();
    media.add(WIDE_QUERY, () => {
      pinnedStories(cinematic);
      stackedCards();
      if (cinematic) horizontalScrolls();
    });
  });

  return () => {
    context.revert();
    ScrollTrigger.getAll().forEach((trigger) => trigger.kill());
    document.body.classList.remove("is-loading");
    document.documentElement.classList.remove("motion-ready");
  };
}
