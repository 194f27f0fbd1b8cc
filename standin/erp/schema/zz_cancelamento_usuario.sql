-- The user the ERP's cancellation routines ran for (MERVA.PKG_MERVA.SET_USUARIO of the block that
-- calls them), kept on the cancelled document.
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD USUARIO_CANCELAMENTO VARCHAR2(30);
-- The physical reception and destination order the ERP's NF-e cancellation was given (null: none).
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD RECEPCAO_CANCELAMENTO INTEGER;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD PEDIDO_DESTINO_CANCELAMENTO INTEGER;
