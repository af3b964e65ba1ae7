-- The sample sales database: customers, products (each with a picture and a
-- long description) and their orders. orvisql runs this file once, on a new
-- database; the pictures are stored afterwards by the product_pictures example.

create table customers (
  id integer primary key,
  name varchar(40) not null,
  city varchar(30),
  since date
);

create table products (
  id integer primary key,
  name varchar(40) not null,
  price decimal(10,2) not null,
  picture long binary,
  description long varchar
);

create table orders (
  id integer primary key,
  customer_id integer not null references customers(id),
  product_id integer not null references products(id),
  quantity integer not null,
  ordered timestamp not null
);

insert into customers values (1, 'Harbour Books', 'Lisbon', '2019-03-14');
insert into customers values (2, 'Nordlicht Optik', 'Bremen', '2020-11-02');
insert into customers values (3, 'Café Aurora', 'Lyon', '2018-06-30');
insert into customers values (4, 'Tallis & Sons', 'Leeds', '2021-01-19');
insert into customers values (5, 'Mesa Verde Tools', 'Tucson', null);
insert into customers values (6, 'Kettle Street Bakery', 'Dublin', '2022-08-08');

insert into products values (1, 'Desk lamp', 39.90, null,
  'A steel desk lamp with a weighted base and a two-joint arm that holds any '
  || 'angle. The shade stays cool to the touch, and the switch sits in the cable '
  || 'where a hand finds it in the dark. Takes one E27 bulb of up to 60 watts.');
insert into products values (2, 'Notebook, ruled', 4.25, null,
  'Ninety-six sheets of 90 g paper, ruled at 7 mm, sewn so that the book lies '
  || 'flat when open. A ribbon marker, a pocket for loose notes inside the back '
  || 'cover and an elastic band that keeps it shut in a bag.');
insert into products values (3, 'Fountain pen', 27.50, null,
  'A piston-filling pen with a medium steel nib. The barrel is turned from '
  || 'resin and the ink window shows how much is left. Delivered with a bottle '
  || 'of blue-black ink and a cloth pouch.');
insert into products values (4, 'Wall clock', 55.00, null,
  'A quiet sweep movement behind a 30 cm face with clear numerals. The frame '
  || 'is solid oak; one AA cell keeps it going for about a year.');

insert into orders values (1, 1, 2, 40, '2024-01-08 09:12:00');
insert into orders values (2, 3, 1, 6, '2024-01-09 14:30:00');
insert into orders values (3, 2, 3, 12, '2024-01-15 11:05:00');
insert into orders values (4, 1, 3, 5, '2024-02-02 16:45:00');
insert into orders values (5, 4, 4, 2, '2024-02-11 10:00:00');
insert into orders values (6, 5, 1, 3, '2024-02-20 08:20:00');
insert into orders values (7, 6, 2, 25, '2024-03-01 13:15:00');
insert into orders values (8, 3, 4, 1, '2024-03-04 17:40:00');
insert into orders values (9, 2, 1, 4, '2024-03-12 09:55:00');
insert into orders values (10, 4, 2, 60, '2024-03-18 12:00:00');
insert into orders values (11, 1, 1, 2, '2024-04-03 15:25:00');
insert into orders values (12, 6, 3, 8, '2024-04-09 10:10:00');
