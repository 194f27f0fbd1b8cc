-- The notes' recipient entity and carrier (the carrier's entity code).
UPDATE MERVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 533, SEQUENCIAL_TRANSPORTADORA = 500
 WHERE NOME_DEST = 'Comercial de Grãos Paulista Ltda';
