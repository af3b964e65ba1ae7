-- A short tour of the sample sales database through orvisql: a query and its
-- scrollable cursor, a positioned change in a transaction, long values out to
-- files and back, a backup with its progress and a message from the server.
-- ./run demo runs it with --echo from the project's top folder.

select o.id, c.name as customer, p.name as product, o.quantity, o.ordered
  from orders o
  join customers c on c.id = o.customer_id
  join products p on p.id = o.product_id
 order by o.ordered;

-- The cursor stays open: walk it both ways and jump to rows by number.
\first
\next 2
\goto 10
\prior
\last
\explain

-- A change through the cursor itself, in a transaction that is rolled back.
\autocommit off
\writable on
select id, name, price from products order by id;
\goto 3
\update price 29.90
select id, name, price from products where id = 3;
\rollback
\writable off
\autocommit on
select id, name, price from products where id = 3;

-- Long values: a picture and a long description out to files, and the
-- picture back in from its file.
select id, name, picture, description from products where id = 1;
\blobout picture demo/out/desk-lamp.bmp
\blobout description demo/out/desk-lamp.txt
\blobin products picture 1 demo/out/desk-lamp.bmp
select id, name, picture from products where id = 1;

-- An online copy of the database, and a message the server sends back.
\backup demo/backup
message 'Tour finished: ' || (select count(*) from orders) || ' orders, '
        || (select count(*) from customers) || ' customers' type info to client;
