#include "tune/strong_tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "board/chessboard.h"
#include "eval/strong_eval.h"
#include "tune/tuner.h"

namespace orv {

namespace {

constexpr double MAX_PHASE = StrongEvaluator::MAX_PHASE;
constexpr double FULL_SCALE = StrongEvaluator::FULL_SCALE;

// Epoch e's order of the positions: a shuffle seeded by the epoch alone.
std::vector<uint32_t> epochOrder(std::size_t n, int epoch) {
  std::vector<uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::mt19937_64 rng(0x5eedULL + static_cast<uint64_t>(epoch));
  for (std::size_t i = n; i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(rng() % i);
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

}  // namespace

StrongTraceSet traceLeaves(const std::vector<Leaf>& leaves, Chessboard& board, const StrongWeights& start) {
  StrongTraceSet set;
  StrongEvaluator e(start);
  set.begin.push_back(0);
  for (const Leaf& leaf : leaves) {
    if (!setLeaf(board, leaf)) continue;
    StrongTrace t;
    (void)e.evaluateFresh(board, &t);
    for (int i = 0; i < STRONG_TERM_COUNT; ++i) {
      const int32_t c = t.coef[static_cast<std::size_t>(i)];
      if (c == 0) continue;
      set.term.push_back(static_cast<uint16_t>(i));
      set.count.push_back(static_cast<int16_t>(std::clamp<int32_t>(c, INT16_MIN, INT16_MAX)));
    }
    set.begin.push_back(static_cast<uint32_t>(set.term.size()));
    set.mgShare.push_back(t.phase / MAX_PHASE);
    set.egShare.push_back(t.scale / FULL_SCALE * (MAX_PHASE - t.phase) / MAX_PHASE);
    set.result.push_back(static_cast<double>(leaf.result));
  }
  return set;
}

StrongParams paramsOf(const StrongWeights& w) {
  StrongParams p(2 * STRONG_TERM_COUNT);
  for (int i = 0; i < STRONG_TERM_COUNT; ++i) {
    p[2 * static_cast<std::size_t>(i)] = w.w[static_cast<std::size_t>(i)].mg;
    p[2 * static_cast<std::size_t>(i) + 1] = w.w[static_cast<std::size_t>(i)].eg;
  }
  return p;
}

StrongWeights weightsOf(const StrongParams& p) {
  StrongWeights w;
  auto whole = [](double v) {
    return static_cast<int32_t>(std::lround(std::clamp(v, -double{STRONG_WEIGHT_BOUND}, double{STRONG_WEIGHT_BOUND})));
  };
  for (int i = 0; i < STRONG_TERM_COUNT; ++i)
    w.w[static_cast<std::size_t>(i)] = {whole(p[2 * static_cast<std::size_t>(i)]),
                                        whole(p[2 * static_cast<std::size_t>(i) + 1])};
  return w;
}

double tracedEval(const StrongTraceSet& set, std::size_t n, const StrongParams& p) {
  double mg = 0.0, eg = 0.0;
  for (uint32_t j = set.begin[n]; j < set.begin[n + 1]; ++j) {
    const std::size_t t = 2 * std::size_t{set.term[j]};
    mg += set.count[j] * p[t];
    eg += set.count[j] * p[t + 1];
  }
  return mg * set.mgShare[n] + eg * set.egShare[n];
}

double tracedError(const StrongTraceSet& set, const StrongParams& p, double k) {
  if (set.size() == 0) return 0.0;
  double s = 0.0;
  for (std::size_t n = 0; n < set.size(); ++n) {
    const double d = set.result[n] - sigmoid(k, tracedEval(set, n, p) / 100.0);
    s += d * d;
  }
  return s / static_cast<double>(set.size());
}

void addGradient(const StrongTraceSet& set, const StrongParams& p, double k, const std::vector<uint32_t>& order,
                 std::size_t from, std::size_t to, std::vector<double>& grad) {
  if (to <= from) return;
  const double scale = 1.0 / static_cast<double>(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t n = order[i];
    const double s = sigmoid(k, tracedEval(set, n, p) / 100.0);
    // d/dE of (r - s)^2, with s = sigmoid(k E / 100).
    const double dE = -2.0 * (set.result[n] - s) * s * (1.0 - s) * k / 100.0 * scale;
    const double dMg = dE * set.mgShare[n], dEg = dE * set.egShare[n];
    for (uint32_t j = set.begin[n]; j < set.begin[n + 1]; ++j) {
      const std::size_t t = 2 * std::size_t{set.term[j]};
      grad[t] += set.count[j] * dMg;
      grad[t + 1] += set.count[j] * dEg;
    }
  }
}

double fitTracedK(const StrongTraceSet& set, const StrongParams& p) {
  std::vector<double> e(set.size());
  for (std::size_t n = 0; n < set.size(); ++n) e[n] = tracedEval(set, n, p) / 100.0;
  auto err = [&](double logK) {
    const double k = std::exp(logK);
    double s = 0.0;
    for (std::size_t n = 0; n < e.size(); ++n) {
      const double d = set.result[n] - sigmoid(k, e[n]);
      s += d * d;
    }
    return s;
  };
  const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = std::log(0.01), b = std::log(10.0);
  double c = b - phi * (b - a), d = a + phi * (b - a);
  double fc = err(c), fd = err(d);
  for (int i = 0; i < 60; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - phi * (b - a);
      fc = err(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + phi * (b - a);
      fd = err(d);
    }
  }
  return std::exp((a + b) / 2.0);
}

void adamFit(const StrongTraceSet& fit, const StrongTraceSet& held, AdamState& state, const AdamOptions& options) {
  const std::size_t params = state.params.size();
  if (state.m.size() != params) state.m.assign(params, 0.0);
  if (state.v.size() != params) state.v.assign(params, 0.0);
  std::vector<double> grad(params);
  const std::size_t batch = std::max<std::size_t>(1, options.batch);
  while (state.epoch < options.epochs) {
    const std::vector<uint32_t> order = epochOrder(fit.size(), state.epoch);
    for (std::size_t from = 0; from < fit.size(); from += batch) {
      std::fill(grad.begin(), grad.end(), 0.0);
      addGradient(fit, state.params, state.k, order, from, std::min(fit.size(), from + batch), grad);
      ++state.steps;
      const double c1 = 1.0 - std::pow(options.beta1, static_cast<double>(state.steps));
      const double c2 = 1.0 - std::pow(options.beta2, static_cast<double>(state.steps));
      for (std::size_t i = 0; i < params; ++i) {
        state.m[i] = options.beta1 * state.m[i] + (1.0 - options.beta1) * grad[i];
        state.v[i] = options.beta2 * state.v[i] + (1.0 - options.beta2) * grad[i] * grad[i];
        state.params[i] -= options.rate * (state.m[i] / c1) / (std::sqrt(state.v[i] / c2) + options.epsilon);
        state.params[i] = std::clamp(state.params[i], -double{STRONG_WEIGHT_BOUND}, double{STRONG_WEIGHT_BOUND});
      }
    }
    ++state.epoch;
    if (options.afterEpoch)
      options.afterEpoch(state, tracedError(fit, state.params, state.k), tracedError(held, state.params, state.k));
  }
}

// The checkpoint: a header line, then one line per parameter with its
// value and moments, each number written so that it reads back exactly.
std::string checkpointText(const AdamState& s) {
  std::string text = "orv-strong-tune 1\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "epoch %d\nsteps %lld\nk %a\nparams %zu\n", s.epoch,
                static_cast<long long>(s.steps), s.k, s.params.size());
  text += buf;
  for (std::size_t i = 0; i < s.params.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%a %a %a\n", s.params[i], i < s.m.size() ? s.m[i] : 0.0,
                  i < s.v.size() ? s.v[i] : 0.0);
    text += buf;
  }
  return text;
}

bool parseCheckpoint(const std::string& text, AdamState& out, std::string& error) {
  std::istringstream in(text);
  std::string word;
  int version = 0;
  AdamState s;
  long long steps = 0;
  std::size_t count = 0;
  std::string kText;
  if (!(in >> word >> version) || word != "orv-strong-tune" || version != 1) {
    error = "not a checkpoint of orv-tune --strong";
    return false;
  }
  if (!(in >> word >> s.epoch) || word != "epoch" || s.epoch < 0 || !(in >> word >> steps) || word != "steps" ||
      steps < 0 || !(in >> word >> kText) || word != "k" || !(in >> word >> count) || word != "params") {
    error = "damaged header";
    return false;
  }
  s.steps = steps;
  s.k = std::strtod(kText.c_str(), nullptr);
  if (!(s.k > 0.0) || !std::isfinite(s.k)) {
    error = "K is no positive number";
    return false;
  }
  if (count != 2 * static_cast<std::size_t>(STRONG_TERM_COUNT)) {
    error = "holds " + std::to_string(count) + " parameters, not " + std::to_string(2 * STRONG_TERM_COUNT);
    return false;
  }
  s.params.resize(count);
  s.m.resize(count);
  s.v.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string a, b, c;
    if (!(in >> a >> b >> c)) {
      error = "parameter " + std::to_string(i) + " missing";
      return false;
    }
    s.params[i] = std::strtod(a.c_str(), nullptr);
    s.m[i] = std::strtod(b.c_str(), nullptr);
    s.v[i] = std::strtod(c.c_str(), nullptr);
    if (!std::isfinite(s.params[i]) || !std::isfinite(s.m[i]) || !std::isfinite(s.v[i]) || s.v[i] < 0.0 ||
        std::fabs(s.params[i]) > STRONG_WEIGHT_BOUND) {
      error = "parameter " + std::to_string(i) + " out of range";
      return false;
    }
  }
  out = std::move(s);
  return true;
}

}  // namespace orv
