// The flow graphs of the eight-point transforms, once for every level. A level includes this inside its namespace,
// after it has defined VEXO_KERNEL (what marks its functions) and, for its kind of value,
//   half(v)         v / 2, rounded down
//   even(v)         v without its lowest bit
//   scaled<K>(v)    v * K / 32768, rounded
//   scaled4<K>(v)   v * K / 8192, rounded
#pragma once

// cos(pi / 4), cos(3 * pi / 8) and cos(pi / 8), times 32768.
inline constexpr int kCos4 = 23170;
inline constexpr int kCos6 = 12540;
inline constexpr int kCos2 = 30274;

// The forward transform halves at every butterfly, so nothing outgrows 16 bits. The quantiser undoes the scale.
template <class Value>
VEXO_KERNEL void forwardRow(Value (&x)[8]) {
  const Value a = half(x[0] + x[7]), b = half(x[1] + x[6]), c = half(x[2] + x[5]), d = half(x[3] + x[4]);
  const Value d07 = a - x[7], d16 = b - x[6], d25 = c - x[5], d34 = d - x[4];

  const Value e = half(a + d), f = half(b + c), g = f - c, m = scaled<kCos4>(g);
  x[0] = half(e + f);
  x[4] = x[0] - f;
  x[2] = half(m + half(e - d - g));
  x[6] = x[2] - m;

  const Value n = scaled<kCos4>(d34), o = scaled<kCos4>(d25);
  const Value p = half(n + half(d16 - d25)), q = half(o + half(d07 - d34)), r = p - n;
  const Value w6 = scaled<kCos6>(r), w2 = scaled<kCos2>(p);
  x[3] = half(half(q - o - r) + w6);
  x[5] = x[3] - w6;
  x[1] = half(half(q - p) + w2);
  x[7] = x[1] - w2;
}

template <class Value>
VEXO_KERNEL void forwardColumn(Value (&y)[8]) {
  const Value h07 = half(y[0] + y[7]), h16 = half(y[1] + y[6]), h25 = half(y[2] + y[5]), h34 = half(y[3] + y[4]);
  const Value d07 = half(y[0] - y[7]), d16 = half(y[1] - y[6]), d25 = half(y[2] - y[5]), d34 = half(y[3] - y[4]);

  const Value outer = half(h07 + h34), inner = half(h16 + h25), k = half(h16 - h25);
  const Value i2 = half(half(h07 - h34) - k), j4 = scaled<kCos4>(k);
  y[0] = even(outer + inner);
  y[4] = even(outer - inner);
  y[2] = even(i2 + j4);
  y[6] = even(i2 - j4);

  const Value l = half(d16 - d25), o = half(d07 - d34), n = scaled<kCos4>(d34), m = scaled<kCos4>(d25);
  const Value s = half(l - n), w = half(l + n);
  const Value i1 = half(half(o - m) - s), j6 = scaled<kCos6>(s);
  const Value i3 = half(half(o + m) - w), j2 = scaled<kCos2>(w);
  y[1] = even(i3 + j2);
  y[7] = even(i3 - j2);
  y[3] = even(i1 + j6);
  y[5] = even(i1 - j6);
}

// Serves columns, then rows. After both, a value is 32 times the sample.
template <class Value>
VEXO_KERNEL void inversePass(Value (&x)[8]) {
  const Value s04 = x[0] + x[4], s17 = x[1] + x[7], s26 = x[2] + x[6], s35 = x[3] + x[5], d04 = x[0] - x[4];
  const Value p = scaled4<kCos2>(half(x[1] - x[7])) - s17;
  const Value o = scaled4<kCos6>(half(x[3] - x[5])) - s35;
  const Value n = scaled4<kCos4>(half(x[2] - x[6])) - s26;

  const Value s = s17 + s35, t = p + o;
  const Value k = scaled4<kCos4>(half(s17 - s35)) - t, l = scaled4<kCos4>(half(p - o)) - s;
  x[0] = s04 + s26 + s;
  x[7] = s04 + s26 - s;
  x[1] = d04 + n + t;
  x[6] = d04 + n - t;
  x[2] = d04 - n + k;
  x[5] = d04 - n - k;
  x[3] = s04 - s26 + l;
  x[4] = s04 - s26 - l;
}
