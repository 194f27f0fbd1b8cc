-- Notes on pre-printed forms: the print layouts and the order category's layout.

-- LAYOUT holds the layout as JSON of positioned fields (docs/notas_formulario.md); DESCRICAO is
-- upper case and names the layout.
CREATE TABLE MERVA_FIS.LAYOUT_NOTA_FISCAL (
  ID_LAYOUT_NOTA_FISCAL INTEGER PRIMARY KEY,
  DESCRICAO             VARCHAR2(40),
  LAYOUT                CLOB
);
CREATE SEQUENCE MERVA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 100;

ALTER TABLE MERVA_VEN.CATEGORIA_PEDIDO ADD ID_LAYOUT_NOTA_FISCAL INTEGER;
