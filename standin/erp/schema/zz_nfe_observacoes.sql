-- What the NF-e builder reads beyond the note views for the taxpayer observations and the box unit.
-- Early-slaughter incentive (Mato Grosso do Sul): a species that carries it, and the incentive map
-- number the cattle settlement was registered under.
ALTER TABLE MERVA_PEC.ESPECIE ADD INCENTIVO_PRECOCE INTEGER;          -- 1: carries the incentive
ALTER TABLE MERVA_PEC.ACERTO ADD NUMERO_MAPA_INCENTIVO VARCHAR2(20);
ALTER TABLE MERVA_NFE.ITEM_NOTA_NFE ADD ID_ESPECIE INTEGER;          -- MERVA_PEC.ESPECIE of a cattle item

-- The container's coverage value of an export note, and whether the company's export parameters
-- put it in the note's taxpayer observations.
ALTER TABLE MERVA_NFE.NOTA_FISCAL_NFE ADD VALOR_COBERTURA_CONTAINER REAL;
CREATE TABLE MERVA_VEN.PARAMETROS_EXPORTACAO (
  CODIGO_EMPRESA              INTEGER PRIMARY KEY,
  INFORMA_VALOR_CONTAINER_OBS INTEGER   -- 1: "ValorContainer" observation on export notes
);

-- Box units: an item sold by expedited quantity (pieces) packed QUANTIDADE_EMBALAGEM to a box, and the
-- product's box GTIN (pattern 14) at invoicing.
ALTER TABLE MERVA_NFE.ITEM_NOTA_NFE ADD QUANTIDADE_EXPEDIDA INTEGER;  -- 1: measured by expedited quantity
ALTER TABLE MERVA_NFE.ITEM_NOTA_NFE ADD QUANTIDADE_EMBALAGEM REAL;
ALTER TABLE MERVA_NFE.ITEM_NOTA_NFE ADD EAN14 VARCHAR2(14);
